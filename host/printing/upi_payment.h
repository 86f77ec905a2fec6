// The UPI payment address a bill's QR code carries.
#pragma once

#include <string>
#include <string_view>

namespace zk {

// Every byte of the UTF-8 text percent-encoded (upper-case hex) except the RFC 3986 unreserved
// characters A-Z a-z 0-9 - . _ ~.
std::string percent_encode(std::string_view utf8);

// upi://pay?pa=<upi id>&pn=<payee>&am=<amount>&cu=INR&tn=Bill%20<bill label>, every value
// percent-encoded; `amount` is the net with two decimals.
std::string upi_payment_uri(std::string_view upi_id, std::string_view payee_name, std::string_view amount,
                            std::string_view bill_label);

}  // namespace zk
