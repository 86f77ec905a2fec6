// Code-point widths, cuts, upper-casing, lossy decoding and trimming.
#include <gtest/gtest.h>

#include <string>

#include "host/text/unicode_text.h"

namespace zk {
namespace {

using namespace std::string_literals;

TEST(UnicodeTextTest, CountsCutsAndUpperCasesByCodePoint) {
  EXPECT_EQ(code_point_count("Paneer"), 6u);
  EXPECT_EQ(code_point_count("₹é😀"), 3u);  // 3 + 2 + 4 bytes
  EXPECT_EQ(first_code_points("₹é😀x", 3), "₹é😀");
  EXPECT_EQ(first_code_points("ab", 5), "ab");
  EXPECT_EQ(first_code_points("ab", 0), "");

  EXPECT_EQ(upper_case("Paneer Tikka"), "PANEER TIKKA");
  EXPECT_EQ(upper_case("Weißbier"), "WEISSBIER");  // one character becomes two
  EXPECT_EQ(upper_case("ﬁsh"), "FISH");            // ligature fi
  EXPECT_EQ(upper_case("crème brûlée"), "CRÈME BRÛLÉE");
  EXPECT_EQ(upper_case("istanbul"), "ISTANBUL");  // no Turkish dotted I, whatever the locale
  EXPECT_EQ(upper_case("पनीर"), "पनीर");          // scripts without case stay as they are
}

TEST(UnicodeTextTest, LossyDecodingReplacesEachIllFormedPart) {
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    std::string in, out;
  } cases[] = {
      {"plain ₹", "plain ₹"},
      {"a\xFF"
       "b",
       "a" + r + "b"},
      {"\xC3\x28", r + "("},        // lead byte without its continuation
      {"\xF0\x9F\x98", r},          // truncated four-byte sequence: one replacement
      {"\xED\xA0\x80", r + r + r},  // encoded surrogate
      {"\xC0\xAF", r + r},          // overlong form
      {"x\0y"s, "x\0y"s},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

TEST(UnicodeTextTest, TrimsUnicodeWhiteSpaceAtBothEnds) {
  EXPECT_EQ(trim_unicode_white_space(" \t\r\n[\"A\"]\r\n"), "[\"A\"]");
  EXPECT_EQ(trim_unicode_white_space("\u00A0\u3000Kitchen One\u2003"), "Kitchen One");
  EXPECT_EQ(trim_unicode_white_space(" \n "), "");
}

}  // namespace
}  // namespace zk
