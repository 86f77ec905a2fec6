// ESC/POS commands: each operation of the ticket writer and its exact bytes.
#include <gtest/gtest.h>

#include <string>

#include "host/printing/ticket_writer.h"

namespace zk {
namespace {

using namespace std::string_literals;

// The loop runs each operation on a fresh writer that already holds "a", so the expected bytes
// show that the operation appends and leaves earlier output alone.
TEST(TicketWriterTest, EachOperationAppendsItsExactBytes) {
  struct Case {
    TicketWriter& (TicketWriter::*op)();
    std::string bytes;
  };
  // The s suffix keeps the zero byte that ends codes such as align_left. Converted from a plain
  // literal, the string would stop before it and hold two bytes, not three.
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
    w.text("a");
    (w.*c.op)();
    EXPECT_EQ(w.bytes(), "a" + c.bytes);
  }
  TicketWriter w;
  // 49 is the rule's 48 signs and its newline; the sizes are bytes, so ₹ counts as three.
  EXPECT_EQ(w.text("₹ Chai\n").double_rule().bytes().size(), std::string("₹ Chai\n").size() + 49);
}

}  // namespace
}  // namespace zk
