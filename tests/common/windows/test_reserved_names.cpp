#include <gtest/gtest.h>

#include <string>

#include "common/windows/reserved_names.hpp"

namespace orbitrax {
namespace {

TEST(ReservedNames, DevicesInAnyFolderWithAnyExtension) {
  struct Case {
    const wchar_t* path;
    bool device;
  };
  const Case cases[] = {
      {L"CON", true},
      {L"con.atr", true},
      {L"CON.ATR", true},
      {L"lists\\nul.txt", true},
      {L"C:\\DATI\\PRN.ATR", true},
      {L"C:AUX.ATR", true},
      {L"../Com1.tar.gz", true},
      {L"lpt9.atr", true},
      {L"COM\u00B9.ATR", true},  // COM with a superscript 1
      {L"LPT\u00B3", true},
      {L"NUL .ATR", true},  // blanks before the point do not count
      {L"conout$.atr", true},
      {L"CONIN$", true},
      {L"CONSOLE.ATR", false},
      {L"CO.ATR", false},
      {L"COM10.ATR", false},
      {L"COM0.ATR", false},
      {L"LPT.ATR", false},
      {L"NUL_.TXT", false},
      {L"XCON.ATR", false},
      {L"CON\\SKY.ATR", false},  // a folder named CON holds files like any other
      {L"SKY.CON", false},
      {L"", false},
      {L"C:", false},
      {L"C:\\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(namesReservedDevice(std::wstring_view(c.path)), c.device) << c.path;
}

TEST(ReservedNames, PathsInTheAnsiCodePage) {
  EXPECT_TRUE(namesReservedDevice("lists\\CON.ATR"));
  EXPECT_TRUE(namesReservedDevice("com3.atr"));
  EXPECT_FALSE(namesReservedDevice("SKY.ATR"));
  const std::string deep = std::string(300, 'd') + "\\NUL.ATR";  // longer than MAX_PATH
  EXPECT_TRUE(namesReservedDevice(deep.c_str()));
}

TEST(ReservedNames, TheDeviceNamespaceAndTheServersPipes) {
  struct Case {
    const char* path;
    bool device;
  };
  const Case cases[] = {
      {"\\\\.\\pipe\\sky", true},
      {"//./COM10", true},
      {"\\\\?\\pipe\\sky", true},
      {"\\\\?\\GLOBALROOT\\Device\\X", true},
      {"\\\\server\\PIPE\\sky", true},
      {"\\\\server\\mailslot\\sky", true},
      {"\\\\?\\C:\\LISTS\\SKY.ATR", false},
      {"\\\\?\\UNC\\server\\share\\SKY.ATR", false},
      {"\\\\server\\share\\SKY.ATR", false},
      {"\\\\server\\pipes\\SKY.ATR", false},
      {"\\\\server", false},
      {"C:\\LISTS\\SKY.ATR", false},
      {".\\SKY.ATR", false},
      {"\\SKY.ATR", false},
  };
  for (const auto& c : cases) EXPECT_EQ(namesDeviceNamespace(c.path), c.device) << c.path;
}

}  // namespace
}  // namespace orbitrax
