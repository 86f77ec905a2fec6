// Reading order JSON: every member has a fallback, nothing but invalid JSON fails.
#include <gtest/gtest.h>

#include "host/order/order_reader.h"

namespace zk {
namespace {

// Checks how order JSON is read: strict parsing first, then lookups that answer with nothing
// instead of failing, then the labels and item names built on those lookups. parse() turns a
// test's text into a document and reports a parse error as a test failure, so the tests after the
// first can concentrate on the lookups. Absent, null and wrongly typed members are treated alike,
// which lets a label rule pass to the next source.
Json parse(const std::string& text) {
  auto parsed = parse_order_json(text);
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return parsed.value();
}

TEST(OrderReaderTest, ParsesOneDocumentOnly) {
  EXPECT_TRUE(parse_order_json(" \n\t{\"a\":1}\r\n ").ok());
  EXPECT_TRUE(parse_order_json("[1,2]").ok());
  // Besides broken syntax, this refuses a second document or stray text after the first, comments,
  // bytes that are not UTF-8 and a leading byte order mark.
  for (const char* bad : {"", "{", "{\"a\":1} x", "{\"a\":1}{}", "{'a':1}", "{\"a\":1,}", "/*c*/{}", "{\"a\":\"\xFF\"}",
                          "\xEF\xBB\xBF{}", "\xEF\xBB\xBF"}) {
    const auto parsed = parse_order_json(bad);
    EXPECT_FALSE(parsed.ok()) << bad;
    EXPECT_FALSE(parsed.error().empty()) << bad;
    EXPECT_NE(parsed.error().front(), '[') << parsed.error();  // no internal exception identifier
  }
}

TEST(OrderReaderTest, RepeatedMemberKeepsItsLastValue) {
  EXPECT_EQ(order_text(parse(R"({"status":"PENDING","status":"COMPLETED"})"), "status"), "COMPLETED");
}

// The spelling decides, not the value: 2.0 and 2e1 are whole numbers but yield nothing. One step
// past either end of int64 also yields nothing instead of wrapping or rounding.
TEST(OrderReaderTest, IntegersOnlyWhenWrittenWithoutFractionOrExponentAndWithinInt64) {
  struct Case {
    const char* json;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"2", 2},
      {"-7", -7},
      {"0", 0},
      {"-0", 0},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"-9223372036854775809", std::nullopt},
      {"2.0", std::nullopt},
      {"2e1", std::nullopt},
      {"\"2\"", std::nullopt},
      {"null", std::nullopt},
      {"true", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(order_int(parse(std::string("{\"q\":") + c.json + "}"), "q"), c.value) << c.json;
  }
}

TEST(OrderReaderTest, TextAndNumberLookupsTreatOtherTypesAndNullAsAbsent) {
  const Json order = parse(R"({"s":"x","n":2.5,"i":3,"z":null,"o":{"s":"in"},"a":["s"]})");
  EXPECT_EQ(order_text(order, "s"), "x");
  EXPECT_EQ(order_text(order, "n"), std::nullopt);
  EXPECT_EQ(order_text(order, "z"), std::nullopt);
  EXPECT_EQ(order_text(order, "S"), std::nullopt);  // names match exactly, case included
  EXPECT_EQ(order_number(order, "n"), 2.5);
  EXPECT_EQ(order_number(order, "i"), 3.0);
  EXPECT_EQ(order_number(order, "s"), std::nullopt);
  EXPECT_EQ(order_text(order_member(order, "o"), "s"), "in");
  EXPECT_EQ(order_text(order_member(order, "a"), "s"), std::nullopt);        // outer not an object
  EXPECT_EQ(order_text(order_member(order, "missing"), "s"), std::nullopt);  // outer absent
  for (const char* top : {"[{\"s\":\"x\"}]", "\"s\"", "42", "null"}) {
    EXPECT_EQ(order_text(parse(top), "s"), std::nullopt) << top;
    EXPECT_TRUE(order_items(parse(top)).is_null()) << top;
  }
}

// Bills try the integers of billNumber and bill_number, then their texts, then the first eight
// characters of a text id, then "-". The ñ case has ten characters in 15 bytes and is cut to eight
// characters, 12 bytes. Tables take a text tableName, then a text table.number; a numeric 4 is
// passed over.
TEST(OrderReaderTest, LabelResolversTakeTheFirstRuleThatYields) {
  struct Case {
    const char* order;
    const char* bill;
    const char* table;
  } cases[] = {
      {R"({"billNumber":1024,"bill_number":7,"tableName":"T1"})", "1024", "T1"},
      {R"({"billNumber":-5})", "-5", "N/A"},
      {R"({"billNumber":2.0,"bill_number":7})", "7", "N/A"},
      {R"({"billNumber":"OFF-12","bill_number":7})", "7", "N/A"},  // an integer rule comes before any text
      {R"({"billNumber":"OFF-12"})", "OFF-12", "N/A"},
      {R"({"bill_number":"B-9","id":"abcdefghijk"})", "B-9", "N/A"},
      {R"({"id":"abcdefghijk"})", "abcdefgh", "N/A"},
      {R"({"id":"abc"})", "abc", "N/A"},
      {R"({"id":"ñañañañaña"})", "ñañañaña", "N/A"},  // eight characters, not bytes
      {R"({"id":42})", "-", "N/A"},
      {R"({"table":{"number":"T4"}})", "-", "T4"},
      {R"({"table":{"number":4}})", "-", "N/A"},
      {R"({"tableName":4,"table":{"number":"T4"}})", "-", "T4"},
      {R"({"tableName":"Patio 2","table":{"number":"T4"}})", "-", "Patio 2"},
      {R"([1,2])", "-", "N/A"},
  };
  for (const Case& c : cases) {
    const Json order = parse(c.order);
    EXPECT_EQ(bill_label(order), c.bill) << c.order;
    EXPECT_EQ(table_label(order), c.table) << c.order;
  }
}

// A source counts only if it holds a text, so a menuItem whose name is 1, or which is itself a
// text, gives way to the next. menuItemName is not consulted here, though the order log accepts
// it.
TEST(OrderReaderTest, ItemNamePrefersTheMenuItem) {
  struct Case {
    const char* item;
    const char* name;
  } cases[] = {
      {R"({"menuItem":{"name":"Dosa"},"menu_item":{"name":"B"},"name":"C"})", "Dosa"},
      {R"({"menuItem":{"name":1},"menu_item":{"name":"Idli"},"name":"C"})", "Idli"},
      {R"({"menuItem":"Dosa","name":"Vada"})", "Vada"},
      {R"({"menuItemName":"Tea"})", "Unknown"},
      {R"({})", "Unknown"},
      {R"("Tea")", "Unknown"},
  };
  for (const Case& c : cases) EXPECT_EQ(item_name(parse(c.item)), c.name) << c.item;
}

}  // namespace
}  // namespace zk
