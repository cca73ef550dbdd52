// The shell's strings between UTF-8 and 16-bit characters.
#include <gtest/gtest.h>

#include "shell/wide_strings.h"

namespace oxe {
namespace {

TEST(WideStrings, Utf8RoundTrips) {
  EXPECT_EQ(WideToUtf8(u"\u20AC"), "\xE2\x82\xAC");
  EXPECT_EQ(WideToUtf8(u"a\u00E9\uFFFF"), "a\xC3\xA9\xEF\xBF\xBF");
  EXPECT_EQ(Utf8ToWide("a\xFF\xC3\xA9\xC3", 5), u"a\u00E9");  // invalid bytes skipped
  EXPECT_EQ(Utf8zToWide("\xE2\x82\xAC!"), u"\u20AC!");
}

}  // namespace
}  // namespace oxe
