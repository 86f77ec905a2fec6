/*
 * Parses IPv6 text and rewrites it as a key for counting; other text passes through unchanged.
 */
#include "service/auth/client_group.h"

#include <arpa/inet.h>

#include <cstring>

namespace zk::service {

std::string client_group(const std::string& address) {
  in6_addr a6{};
  if (address.find(':') == std::string::npos || inet_pton(AF_INET6, address.c_str(), &a6) != 1) return address;
  char text[INET6_ADDRSTRLEN] = "";
  if (IN6_IS_ADDR_V4MAPPED(&a6)) {
    // The last four bytes of a mapped address hold the IPv4 address.
    inet_ntop(AF_INET, &a6.s6_addr[12], text, sizeof text);
    return text;
  }
  std::memset(&a6.s6_addr[8], 0, 8);
  inet_ntop(AF_INET6, &a6, text, sizeof text);
  return std::string(text) + "/64";
}

}  // namespace zk::service
