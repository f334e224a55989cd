#include "driver/run.hpp"

int main(int argc, char** argv) { return orbitrax::runOrbitrax(argc, argv); }
