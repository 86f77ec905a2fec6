// Kitchen order ticket bytes with a fixed clock.
#include <gtest/gtest.h>

#include <string>

#include "host/printing/kitchen_ticket.h"
#include "host/tests/printing_test_support.h"

namespace zk {
namespace {

using namespace std::string_literals;
using namespace printing_test;

const std::string kTall = "\x1B\x21\x10"s;

// One-digit day, month, hour and minute show the zero padding, 07/03/2025 and 09:05, and the 42
// seconds must not appear.
const LocalDateTime kMorning{2025, 3, 7, 9, 5, 42};

// The lines between the column header and the closing double rule.
std::string item_lines(const std::string& ticket) {
  // Bold is also switched off after the title, but a text line follows there. The first place
  // where a single rule comes straight after it is the column header, so the search for the pair
  // lands on the item lines.
  const std::string open = kBoldOff + kSingle;
  const auto begin = ticket.find(open) + open.size();
  // With no item lines the double rule follows at once and the result is empty.
  return ticket.substr(begin, ticket.find(kDouble, begin) - begin);
}

// The line of the ticket that starts with `prefix`, with its line feed.
std::string line_starting(const std::string& ticket, const std::string& prefix) {
  // The prefix is found anywhere in the ticket, not just after a line feed, so pass a label with
  // its padding and colon, as in "TABLE  : ".
  const auto begin = ticket.find(prefix);
  if (begin == std::string::npos) return "<no line starting " + prefix + ">";
  return ticket.substr(begin, ticket.find('\n', begin) + 1 - begin);
}

// The two items carry their name in different places, one under menuItem and one on the item
// itself. The price and the total in the order have no counterpart in the expected bytes.
TEST(KitchenTicketTest, WholeTicketByteForByte) {
  const Json order = parse(R"({
    "id": "5f2c1e0a-aaaa", "billNumber": 1024, "tableName": "T4", "totalAmount": 999,
    "items": [
      {"menuItem": {"name": "Paneer Tikka", "price": 250}, "quantity": 2, "kotPrintedQuantity": 0},
      {"name": "Weißbier", "quantity": 1}
    ]})");
  // Capitals are made before the padding is counted: Weißbier has 8 letters but WEISSBIER has 9,
  // so 9 + 37 + 2 fills the 48 columns. The subtitle is centred with spaces, (48 - 26) / 2 = 11.
  const std::string expected = kInit + kCentre + kBoldOn + kTallWide + "KOT\n" + kNormal + kBoldOff + spaces(11) +
                               "** KITCHEN ORDER TICKET **\n" + kLeft + kDouble + "TABLE  : T4" + spaces(23) +
                               "BILL NO: #1024\n" + "DATE   : 07/03/2025" + spaces(18) + "TIME: 09:05\n" +
                               "CASHIER: Asha\n" + kSingle + kBoldOn + "ITEM" + spaces(41) + "QTY\n" + kBoldOff +
                               kSingle + "PANEER TIKKA" + spaces(34) + "x2\n" + "WEISSBIER" + spaces(37) + "x1\n" +
                               kDouble + kCentre + kBoldOn + kTall + "*** NEW ORDER ***\n" + kNormal + kBoldOff +
                               kLeft + kDouble + kTail;
  EXPECT_EQ(build_kot(order, std::string("Asha"), kMorning), expected);
}

TEST(KitchenTicketTest, PrintsOnlyWhatTheKitchenHasNotSeenElseEverything) {
  // An item's pending quantity is quantity minus kotPrintedQuantity, but not below 0. If at least
  // one item has something pending, only such items are printed, with the pending part: Dosa 3 - 1
  // gives x2 and Tea is left out. If none has, the positive quantities are printed in full. A
  // quantity must be a whole JSON number, so 2.0 and "2" are both taken as 0.
  struct Case {
    const char* name;
    const char* items;
    // What item_lines() must return. A dish name may take 48 columns less the quantity and one
    // space, which is 44 beside x10. A note also has 44 columns, after its four-column marker or
    // indent, so a longer word is broken there.
    std::string lines;
  } cases[] = {
      {"all printed: reprint with full quantities",
       R"([{"name":"Tea","quantity":2,"kotPrintedQuantity":2},{"name":"Vada","quantity":1,"kotPrintedQuantity":5}])",
       "TEA" + spaces(43) + "x2\n" + "VADA" + spaces(42) + "x1\n"},
      {"one new item among printed ones",
       R"([{"name":"Tea","quantity":2,"kotPrintedQuantity":2},{"name":"Dosa","quantity":3,"kotPrintedQuantity":1}])",
       "DOSA" + spaces(42) + "x2\n"},
      {"no quantity never prints; 2.0 counts as 0",
       R"([{"name":"Tea"},{"name":"Coffee","quantity":2.0},{"name":"Idli","quantity":1}])",
       "IDLI" + spaces(42) + "x1\n"},
      {"reprint leaves out zero and negative quantities",
       R"([{"name":"Tea","quantity":0},{"name":"Coffee","quantity":-1},{"name":"Idli","quantity":1,"kotPrintedQuantity":1}])",
       "IDLI" + spaces(42) + "x1\n"},
      {"printed quantity as text counts as 0", R"([{"name":"Tea","quantity":2,"kotPrintedQuantity":"2"}])",
       "TEA" + spaces(43) + "x2\n"},
      {"60-character name keeps 44 characters and one space",
       R"([{"name":"abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghij","quantity":10}])",
       "ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCD x10\n"},
      {"unicode: upper-cased by Unicode rules and counted by code points",
       R"([{"menu_item":{"name":"Straße Crème ₹"},"quantity":3}])", "STRASSE CRÈME ₹" + spaces(31) + "x3\n"},
      {"missing names", R"([{"quantity":1},"tea",7])", "UNKNOWN" + spaces(39) + "x1\n"},
      {"a note under its dish; an empty one prints nothing",
       R"([{"name":"Dal","quantity":1,"note":"Less spicy"},{"name":"Tea","quantity":1,"note":""}])",
       "DAL" + spaces(43) + "x1\n" + "  > Less spicy\n" + "TEA" + spaces(43) + "x1\n"},
      {"a long note wraps at 48 columns under its marker, a word too long is cut",
       R"([{"name":"Naan","quantity":2,"note":"No butter on top, extra crisp, cut in four pieces please: Jain"},
           {"name":"Lassi","quantity":1,"note":"Sweeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeet"}])",
       "NAAN" + spaces(42) + "x2\n" + "  > No butter on top, extra crisp, cut in four\n" + "    pieces please: Jain\n" +
           "LASSI" + spaces(41) + "x1\n" + "  > Sweeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee\n" + "    eeeeeeeet\n"},
      {"items not an array", R"({"name":"Tea","quantity":1})", ""},
      {"empty array", R"([])", ""},
  };
  for (const Case& c : cases) {
    // The items text is pasted into the JSON as it stands, so a case can also pass an object where
    // an array belongs.
    const std::string ticket = build_kot(parse(std::string(R"({"items":)") + c.items + "}"), std::nullopt, kMorning);
    EXPECT_EQ(item_lines(ticket), c.lines) << c.name;
    // Reprints and tickets without items carry the new-order footer too.
    EXPECT_NE(ticket.find(kTall + "*** NEW ORDER ***\n"), std::string::npos) << c.name;
  }
}

// The raw string needs the json delimiter because the reason ends in a round bracket followed by a
// quote, which would close a plain raw string. Only the control character is dropped; the @ after
// it is ordinary text and stays.
TEST(KitchenTicketTest, CancellationTicketByteForByte) {
  // The dishes taken off, a reason long enough to wrap, and a control character that must not reach the printer.
  const Json order = parse(R"json({
    "billNumber": 12, "tableName": "T4",
    "cancelled": {"reason": "Guest left before the food came out of the tandoor\u001b@ (table 4)"},
    "items": [{"name": "Paneer Tikka", "quantity": 2, "kotPrintedQuantity": 0}]})json");
  // The REASON label takes 9 columns and leaves 39 for text. The first line uses 38, so the next
  // word moves down under the text, behind 9 spaces. A cancellation changes the title, subtitle
  // and footer, while the dish line keeps the layout of an ordinary ticket.
  const std::string expected =
      kInit + kCentre + kBoldOn + kTallWide + "CANCELLED\n" + kNormal + kBoldOff + spaces(14) +
      "** DO NOT PREPARE **\n" + kLeft + kDouble + "TABLE  : T4" + spaces(25) + "BILL NO: #12\n" +
      "DATE   : 07/03/2025" + spaces(18) + "TIME: 09:05\n" + "CASHIER: Asha\n" + kSingle + kBoldOn + "ITEM" +
      spaces(41) + "QTY\n" + kBoldOff + kSingle + "PANEER TIKKA" + spaces(34) + "x2\n" + kDouble +
      "REASON : Guest left before the food came out of\n" + spaces(9) + "the tandoor@ (table 4)\n" + kCentre + kBoldOn +
      kTall + "*** CANCELLED ***\n" + kNormal + kBoldOff + kLeft + kDouble + kTail;
  EXPECT_EQ(build_kot(order, std::string("Asha"), kMorning), expected);
}

TEST(KitchenTicketTest, HeaderLabelsAndCashier) {
  // The table label must be text: table.number "T4" is used, but the number 4 gives N/A. Without a
  // bill number the first 8 characters of the id take its place, and an order that is an array
  // gets a dash.
  struct Case {
    const char* order;
    // No value prints Staff, but an empty string is kept as an empty name.
    std::optional<std::string> staff;
    std::string table_line, cashier_line;
  } cases[] = {
      {R"({"billNumber":"OFF-17","table":{"number":"T4"}})", std::nullopt,
       "TABLE  : T4" + spaces(21) + "BILL NO: #OFF-17\n", "CASHIER: Staff\n"},
      {R"({"id":"0123456789a","table":{"number":4}})", std::string(""),
       "TABLE  : N/A" + spaces(18) + "BILL NO: #01234567\n", "CASHIER: \n"},
      {R"([{"billNumber":5}])", std::string(60, 'S'), "TABLE  : N/A" + spaces(25) + "BILL NO: #-\n",
       "CASHIER: " + std::string(60, 'S') + "\n"},  // the cashier line is not cut
  };
  for (const Case& c : cases) {
    const std::string ticket = build_kot(parse(c.order), c.staff, kMorning);
    EXPECT_EQ(line_starting(ticket, "TABLE  : "), c.table_line) << c.order;
    EXPECT_EQ(line_starting(ticket, "CASHIER: "), c.cashier_line) << c.order;
    // None of these orders has items, yet the ticket is still built with its header and rules.
    EXPECT_EQ(item_lines(ticket), "") << c.order;
  }
}

TEST(KitchenTicketTest, DateAndTimeComeFromTheOneReading) {
  // The last second of the year: a second look at the clock for the time could pair 31/12/2024
  // with 00:00.
  const std::string ticket = build_kot(parse("{}"), std::nullopt, LocalDateTime{2024, 12, 31, 23, 59, 59});
  EXPECT_EQ(line_starting(ticket, "DATE   : "), "DATE   : 31/12/2024" + spaces(18) + "TIME: 23:59\n");
}

TEST(KitchenTicketTest, KotQuantities) {
  // A null value gives an empty list, not an error.
  EXPECT_EQ(kot_quantities(Json()), std::vector<std::uint64_t>{});
  // The result has one entry per item in the same order, with 0 for an item that is not printed,
  // so one index fits both lists.
  struct Case {
    const char* items;
    // Unsigned, because the difference of two signed 64-bit numbers can need all 64 bits: the
    // largest minus the smallest is 2^64 - 1, which is UINT64_MAX. The smallest minus the largest
    // is below 0, so nothing is pending, and the reprint drops the negative quantity as well.
    std::vector<std::uint64_t> quantities;
  } cases[] = {
      {R"([{"quantity":3,"kotPrintedQuantity":1},{"quantity":1,"kotPrintedQuantity":1}])", {2, 0}},
      // One new portion is new: the ticket carries it alone, not a reprint of everything.
      {R"([{"quantity":2,"kotPrintedQuantity":2},{"quantity":3,"kotPrintedQuantity":2}])", {0, 1}},
      {R"([{"quantity":1},{"quantity":4,"kotPrintedQuantity":4}])", {1, 0}},
      // Nothing new: everything again, as a reprint.
      {R"([{"quantity":2,"kotPrintedQuantity":2},{"quantity":3,"kotPrintedQuantity":5}])", {2, 3}},
      // Extreme values: the pending quantity is exact, never wrapped into a negative or small one.
      {R"([{"quantity":-9223372036854775808,"kotPrintedQuantity":9223372036854775807}])", {0}},
      {R"([{"quantity":9223372036854775807,"kotPrintedQuantity":-1}])", {9223372036854775808u}},
      {R"([{"quantity":9223372036854775807,"kotPrintedQuantity":-9223372036854775808}])", {UINT64_MAX}},
      {R"([{"quantity":1,"kotPrintedQuantity":-9223372036854775808},{"quantity":-4}])", {9223372036854775809u, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(kot_quantities(parse(c.items)), c.quantities) << c.items;
}

TEST(KitchenTicketTest, HugePendingQuantityPrintsExactly) {
  const std::string ticket =
      build_kot(parse(R"({"items":[{"name":"Tea","quantity":9223372036854775807,"kotPrintedQuantity":-1}]})"),
                std::nullopt, kMorning);
  // The x and 19 digits take 20 columns, so TEA is followed by 25 spaces and the line still ends
  // at column 48.
  EXPECT_EQ(item_lines(ticket), "TEA" + spaces(25) + "x9223372036854775808\n");
}

}  // namespace
}  // namespace zk
