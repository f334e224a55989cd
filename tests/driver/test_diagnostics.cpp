// The lines on standard error: their form and their length.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "driver/diagnostics.hpp"
#include "support/fake_diagnostics.hpp"

namespace orbitrax {
namespace {

using support::RecordingDiagnostics;

// A line is at most kMaxLine bytes: a name too long for it loses its middle,
// never the message or the place; a name that just fits stays whole.
TEST(Diagnostics, OneLineAboutAFileShortensALongNameInItsMiddle) {
  RecordingDiagnostics d;
  d.aboutFile("D.ATR", "cannot lock for writing: another run is writing it");
  const std::size_t fits = DiagnosticLine::kMaxLine - 1 - std::string("orbitrax: : message").size();
  d.aboutFile(std::string(fits, 'n'), "message");
  d.aboutFile(std::string(300, 'a') + std::string(301, 'z'), "message");
  d.aboutPlace(std::string(300, 'a') + std::string(300, 'z'), 12, 70, "overflow");
  ASSERT_EQ(d.lines.size(), 4u);
  EXPECT_EQ(d.lines[0], "orbitrax: D.ATR: cannot lock for writing: another run is writing it\n");
  EXPECT_EQ(d.lines[1], "orbitrax: " + std::string(fits, 'n') + ": message\n");
  EXPECT_EQ(d.lines[2], "orbitrax: " + std::string(fits - 3 - (fits - 3) / 2, 'a') + "..." +
                            std::string((fits - 3) / 2, 'z') + ": message\n");
  const std::size_t room = DiagnosticLine::kMaxLine - 1 - std::string("orbitrax: :12:70: overflow").size();
  EXPECT_EQ(d.lines[3], "orbitrax: " + std::string(room - 3 - (room - 3) / 2, 'a') + "..." +
                            std::string((room - 3) / 2, 'z') + ":12:70: overflow\n");
}

// A place is the name, the line and the column; a name's control bytes
// are escaped so that it cannot act on the terminal.
TEST(Diagnostics, PlacesNamesAndPlainLines) {
  RecordingDiagnostics d;
  d.aboutPlace("AST.TXT", 5000, 70, "overflow: semiMajorAxis (columns 70-78) is \"1E999\"");
  d.aboutFile("A\x1B[1mB.ATR", "message");
  d.say("missing the source and destination names");
  EXPECT_EQ(d.lines, (std::vector<std::string>{
                         "orbitrax: AST.TXT:5000:70: overflow: semiMajorAxis (columns 70-78) is \"1E999\"\n",
                         "orbitrax: A\\x1B[1mB.ATR: message\n",
                         "orbitrax: missing the source and destination names\n",
                     }));
}

}  // namespace
}  // namespace orbitrax
