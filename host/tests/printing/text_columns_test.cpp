// Ticket columns: two-column lines, centring and padding.
#include <gtest/gtest.h>

#include <string>

#include "host/printing/text_columns.h"

namespace zk {
namespace {

std::string repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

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
  EXPECT_EQ(centered_line("** KITCHEN ORDER TICKET **"), std::string(11, ' ') + "** KITCHEN ORDER TICKET **\n");
  EXPECT_EQ(centered_line("abc"), std::string(22, ' ') + "abc\n");  // floor of 45 / 2
  EXPECT_EQ(centered_line("₹₹"), std::string(23, ' ') + "₹₹\n");
  EXPECT_EQ(centered_line(std::string(48, 'w')), std::string(48, 'w') + "\n");
  EXPECT_EQ(centered_line(std::string(52, 'w')), std::string(52, 'w') + "\n");
  EXPECT_EQ(pad_left("120", 7), "    120");
  EXPECT_EQ(pad_left("12345678", 7), "12345678");
  EXPECT_EQ(pad_right("ß", 3), "ß  ");
}

}  // namespace
}  // namespace zk
