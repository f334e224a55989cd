// The fatal report's text for each kind of failure.
#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "driver/messages.hpp"

namespace orbitrax {
namespace {

// Every kind has a text of its own, so the fatal report tells them apart;
// the texts a user meets most are checked as they read.
TEST(FailureText, EveryKindHasATextOfItsOwn) {
  std::set<std::string_view> seen;
  for (int k = 0; k <= static_cast<int>(FailureKind::InternalError); ++k) {
    const std::string_view text = messages::failureText(static_cast<FailureKind>(k));
    EXPECT_FALSE(text.empty()) << k;
    EXPECT_TRUE(seen.insert(text).second) << k << ": " << text;
  }
  EXPECT_EQ(messages::failureText(FailureKind::FileNotFound), "File non trovato");
  EXPECT_EQ(messages::failureText(FailureKind::AccessDenied), "Permesso negato");
  EXPECT_EQ(messages::failureText(FailureKind::DiskFull), "Disco pieno");
  EXPECT_EQ(messages::failureText(FailureKind::DivisionByZero), "Divisione per zero");
}

}  // namespace
}  // namespace orbitrax
