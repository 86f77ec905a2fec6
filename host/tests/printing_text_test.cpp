// Ticket text: ESC/POS commands, code-point widths, upper-casing, columns and number texts.
#include <gtest/gtest.h>

#include <string>

#include "host/printing/text_columns.h"
#include "host/printing/ticket_writer.h"
#include "host/text/decimal_text.h"
#include "host/text/unicode_text.h"

namespace zk {
namespace {

using namespace std::string_literals;

// std::string(n, c) can repeat just a single byte, so letters such as é, two bytes in UTF-8, need
// this helper.
std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(TicketWriterTest, EachOperationAppendsItsExactBytes) {
  struct Case {
    TicketWriter& (TicketWriter::*op)();
    std::string bytes;
  };
  // Codes ending in \x00 need the s suffix, which takes the length from the literal instead of
  // stopping at the first zero byte.
  const Case cases[] = {
      {&TicketWriter::initialise, "\x1B\x40"s},
      {&TicketWriter::align_left, "\x1B\x61\x00"s},
      {&TicketWriter::align_centre, "\x1B\x61\x01"s},
      {&TicketWriter::bold_on, "\x1B\x45\x01"s},
      {&TicketWriter::bold_off, "\x1B\x45\x00"s},
      {&TicketWriter::normal_size, "\x1B\x21\x00"s},
      {&TicketWriter::double_height, "\x1B\x21\x10"s},
      {&TicketWriter::double_width, "\x1B\x21\x20"s},
      {&TicketWriter::double_height_and_width, "\x1B\x21\x30"s},
      {&TicketWriter::double_rule, std::string(48, '=') + "\n"},
      {&TicketWriter::single_rule, std::string(48, '-') + "\n"},
      {&TicketWriter::tail, "\n\n\n\x1D\x56\x42\x03"s},
  };
  for (const Case& c : cases) {
    TicketWriter w;
    // Text written beforehand must still stand in front of the operation's bytes.
    w.text("a");
    (w.*c.op)();
    EXPECT_EQ(w.bytes(), "a" + c.bytes);
  }
  TicketWriter w;
  // The chained calls work because text and the rule both return the writer. The rule adds 48 + 1
  // bytes.
  EXPECT_EQ(w.text("₹ Chai\n").double_rule().bytes().size(), std::string("₹ Chai\n").size() + 49);
}

TEST(UnicodeTextTest, CountsCutsAndUpperCasesByCodePoint) {
  EXPECT_EQ(code_point_count("Paneer"), 6u);
  EXPECT_EQ(code_point_count("₹é😀"), 3u);  // 3 + 2 + 4 bytes
  EXPECT_EQ(first_code_points("₹é😀x", 3), "₹é😀");
  // A limit beyond the end gives back the whole text, without padding.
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
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  struct Case {
    // The number of replacements follows how far a sequence could still have been valid. F0 9F 98
    // is a proper start of a four-byte character and gives one. After ED a valid second byte ends
    // at 9F, so A0 cannot continue it and the three bytes are replaced one by one; C0 can never
    // start a character, so C0 AF gives two. A zero byte is valid and stays.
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
  // No-break space, ideographic space and em space are trimmed like ASCII blanks, while the space
  // inside the name stays.
  EXPECT_EQ(trim_unicode_white_space("\u00A0\u3000Kitchen One\u2003"), "Kitchen One");
  EXPECT_EQ(trim_unicode_white_space(" \n "), "");
}

// The line is 48 columns wide and the gap takes what the two parts leave: 10 + 14 columns of text
// get 24 spaces. When space is short the left part gives way: with "x10" it may keep 47 - 3 = 44
// columns, then one space. A right part of 48 or more drops the left part and is not cut, so the
// line can exceed 48 columns.
TEST(TextColumnsTest, TwoColumnLineKeepsTheRightPartWhole) {
  struct Case {
    std::string left, right, line;
  } cases[] = {
      {"0123456789", "BILL NO: #1024", "0123456789" + std::string(24, ' ') + "BILL NO: #1024\n"},
      {"ITEM", "QTY", "ITEM" + std::string(41, ' ') + "QTY\n"},
      {"PANEER TIKKA", "x2", "PANEER TIKKA" + std::string(34, ' ') + "x2\n"},
      // left longer than 47 - r: cut, one space kept
      {std::string(60, 'A'), "x10", std::string(44, 'A') + " x10\n"},
      // code points, not bytes: 47 two-byte letters plus a one-letter right part fill 48 columns
      {std::string(30, 'x') + repeat("é", 20), "Q", std::string(30, 'x') + repeat("é", 16) + " Q\n"},
      {"", "", std::string(48, ' ') + "\n"},
      {"L", std::string(47, 'R'), std::string(" ") + std::string(47, 'R') + "\n"},  // left cut to nothing, one space
      {"L", std::string(48, 'R'), std::string(48, 'R') + "\n"},                     // right part printed alone
      {"L", std::string(50, 'R'), std::string(50, 'R') + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(two_column_line(c.left, c.right), c.line) << c.left << "|" << c.right;
}

TEST(TextColumnsTest, CenteredLineAndPadding) {
  // The text has 26 columns, so (48 - 26) / 2 = 11 spaces go before it. Nothing is filled in after
  // it.
  EXPECT_EQ(centered_line("** KITCHEN ORDER TICKET **"), std::string(11, ' ') + "** KITCHEN ORDER TICKET **\n");
  EXPECT_EQ(centered_line("abc"), std::string(22, ' ') + "abc\n");  // floor of 45 / 2
  // Two code points, though six bytes: (48 - 2) / 2 = 23.
  EXPECT_EQ(centered_line("₹₹"), std::string(23, ' ') + "₹₹\n");
  EXPECT_EQ(centered_line(std::string(48, 'w')), std::string(48, 'w') + "\n");
  // Text wider than the line is neither cut nor wrapped.
  EXPECT_EQ(centered_line(std::string(52, 'w')), std::string(52, 'w') + "\n");
  EXPECT_EQ(pad_left("120", 7), "    120");
  // The width is a minimum: eight digits stay whole in a field of seven, so a large amount pushes
  // its column out rather than losing digits.
  EXPECT_EQ(pad_left("12345678", 7), "12345678");
  // ß is two bytes but one column, so two spaces are added.
  EXPECT_EQ(pad_right("ß", 3), "ß  ");
}

// A tie exists only where the double holds the half exactly: 12.5 goes down to 12 and 13.5 up to
// 14, both even, and 0.125 gives 0.12 while 0.375 gives 0.38. A negative value that rounds to
// zero, such as -0.004, keeps its sign, unlike negative zero itself.
TEST(DecimalTextTest, FixedDecimalsRoundTiesOfTheBinaryValueToEven) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  } cases[] = {
      {12.5, 0, "12"},
      {13.5, 0, "14"},
      {99.5, 0, "100"},
      {0.5, 0, "0"},
      {1.5, 0, "2"},
      {0.125, 2, "0.12"},
      {0.375, 2, "0.38"},
      {2.675, 2, "2.67"},  // 2.675 is just below the tie in binary
      {1.005, 2, "1.00"},
      {320, 2, "320.00"},
      {7.5, 2, "7.50"},
      {2.5, 1, "2.5"},
      {6, 1, "6.0"},
      {-12.5, 0, "-12"},
      {-3.15, 2, "-3.15"},
      {-0.004, 2, "-0.00"},
      {1234567.891, 2, "1234567.89"},
      {-0.0, 2, "0.00"},
      {-0.0, 0, "0"},  // a negative zero is zero, printed without a sign
      {1e21, 0, "1000000000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(fixed_decimals(c.value, c.decimals), c.text) << c.value;
}

// The text has just the digits needed to tell the double from its neighbours, so 0.1 stays short
// while 0.1 + 0.2 needs 17 digits to differ from 0.3. Very large and very small values are written
// out with zeros.
TEST(DecimalTextTest, ShortestDecimalNeverUsesAnExponent) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {150.0, "150"},
      {157.5, "157.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-42.25, "-42.25"},
      {0, "0"},
      {1e21, "1000000000000000000000"},
      {1.5e-7, "0.00000015"},
      {-0.0, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(shortest_decimal(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace zk
