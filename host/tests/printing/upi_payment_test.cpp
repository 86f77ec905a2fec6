// The UPI payment address and the QR code commands that carry it.
#include <gtest/gtest.h>

#include <string>

#include "host/printing/ticket_writer.h"
#include "host/printing/upi_payment.h"
#include "host/tests/printing_test_support.h"

namespace zk {
namespace {

using namespace std::string_literals;
using printing_test::hex;

// Encoding works on the UTF-8 bytes, not on characters: é is C3 A9 and becomes %C3%A9, and ₹
// becomes three escapes. A space becomes %20, never a plus sign.
TEST(UpiPaymentTest, PercentEncodingKeepsOnlyUnreservedCharacters) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"", ""},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"!*'()+/?#@%,;:$[]", "%21%2A%27%28%29%2B%2F%3F%23%40%25%2C%3B%3A%24%5B%5D"},
      {"Café Ñandú", "Caf%C3%A9%20%C3%91and%C3%BA"},
      {"ज़ायका ढाबा", "%E0%A4%9C%E0%A4%BC%E0%A4%BE%E0%A4%AF%E0%A4%95%E0%A4%BE%20%E0%A4%A2%E0%A4%BE%E0%A4%AC%E0%A4%BE"},
      {"₹\n\x7F", "%E2%82%B9%0A%7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_encode(c.text), c.encoded) << c.text;
}

TEST(UpiPaymentTest, PaymentAddressEncodesEveryValue) {
  // The caller passes the bare bill number; the function itself puts "Bill " before it, so "57"
  // ends up as tn=Bill%2057.
  EXPECT_EQ(upi_payment_uri("spiceroute@okaxis", "Spice Route", "341.78", "57"),
            "upi://pay?pa=spiceroute%40okaxis&pn=Spice%20Route&am=341.78&cu=INR&tn=Bill%2057");
  // Unescaped, the & and = in this name would end the pn value early and start another parameter.
  EXPECT_EQ(upi_payment_uri("cafe.n@ybl", "Café & Bar=1", "1.00", "OFF-17"),
            "upi://pay?pa=cafe.n%40ybl&pn=Caf%C3%A9%20%26%20Bar%3D1&am=1.00&cu=INR&tn=Bill%20OFF-17");
}

// GS ( k: model 2, module size 6, error correction M, then store and print.
std::string qr_bytes(const std::string& stored_length, const std::string& data) {
  // A hex escape takes in all hex digits that follow it, so each literal is split after \x00 to
  // keep the "1" out of the escape. The two bytes after "(k" count what follows them: 4 for "1A2"
  // and its zero byte, 3 for "1C\x06".
  return "\x1D(k\x04\x00"
         "1A2\x00"s +
         "\x1D(k\x03\x00"
         "1C\x06"s +
         "\x1D(k\x03\x00"
         "1E1"s +
         "\x1D(k"s + stored_length + "1P0"s + data +
         "\x1D(k\x03\x00"
         "1Q0"s;
}

TEST(TicketWriterQrTest, StoresTheDataWithItsLengthAndRefusesWhatCannotFit) {
  const struct {
    std::string data;
    // The low byte comes first: 253 + 3 = 256 is 00 01, and 300 + 3 = 303, or 0x012F, is 2F 01.
    std::string stored_length;  // pL pH: the data and 3
  } cases[] = {
      {"A", "\x04\x00"s},
      {std::string(253, 'x'), "\x00\x01"s},
      {std::string(300, 'x'), "\x2F\x01"s},
      {std::string(kQrCodeMaxBytes, 'x'), "\x1E\x09"s},  // 2334
  };
  for (const auto& c : cases) {
    TicketWriter w;
    w.text("a");
    EXPECT_TRUE(w.qr_code(c.data)) << c.data.size();
    EXPECT_EQ(hex(w.bytes()), hex("a" + qr_bytes(c.stored_length, c.data))) << c.data.size();
  }
  // Empty data and data one byte over the limit both answer false and leave the writer as it was,
  // with no half-written command.
  for (const std::string& refused : {std::string(), std::string(kQrCodeMaxBytes + 1, 'x')}) {
    TicketWriter w;
    w.text("a");
    EXPECT_FALSE(w.qr_code(refused)) << refused.size();
    EXPECT_EQ(w.bytes(), "a");
  }
}

}  // namespace
}  // namespace zk
