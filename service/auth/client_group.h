// Who a sign-in attempt comes from, for counting: an IPv4 client by its address, an IPv6 client by its /64
// (one subscriber usually holds a whole /64 and can pick any address in it).
#pragma once

#include <string>

namespace zk::service {

// "203.0.113.7" -> "203.0.113.7"; "2001:db8:1:2:a:b:c:d" -> "2001:db8:1:2::/64"; an IPv4-mapped IPv6 address
// -> its IPv4 address. Anything that is not an address is kept as it is.
std::string client_group(const std::string& address);

}  // namespace zk::service
