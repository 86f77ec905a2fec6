/*
 * Parses the text as IPv4, then as IPv6, with no name lookup, so `localhost` answers false.
 */
#include "host/io/ip_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <iterator>

namespace zk {

bool is_loopback_ip_literal(const std::string& host) {
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    in6_addr loop = IN6ADDR_LOOPBACK_INIT;
    return std::equal(std::begin(v6.s6_addr), std::end(v6.s6_addr), std::begin(loop.s6_addr));
  }
  return false;
}

}  // namespace zk
