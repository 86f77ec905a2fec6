// Numeric host addresses, read with the system's own address parser.
#pragma once

#include <string>

namespace zk {

// True when `host` is a numeric IPv4 address in 127.0.0.0/8 or the IPv6 loopback address ::1.
bool is_loopback_ip_literal(const std::string& host);

}  // namespace zk
