/*
 * Builds the payment link from its parts, encoding each value before it is joined. An "&", "=" or
 * space inside a payee name therefore cannot end or split a parameter.
 */
#include "host/printing/upi_payment.h"

namespace zk {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string percent_encode(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (const char ch : utf8) {
    // Without the unsigned type, bytes from 0x80 up could be negative and index outside kHex. 0xC3
    // becomes "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if (unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string upi_payment_uri(std::string_view upi_id, std::string_view payee_name, std::string_view amount,
                            std::string_view bill_label) {
  // The "@" of a UPI id becomes %40.
  return "upi://pay?pa=" + percent_encode(upi_id) + "&pn=" + percent_encode(payee_name) +
         "&am=" + percent_encode(amount) + "&cu=INR&tn=" + percent_encode("Bill " + std::string(bill_label));
}

}  // namespace zk
