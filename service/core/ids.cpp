#include "service/core/ids.h"

#include <sodium.h>

#include <chrono>
#include <cstdint>

namespace zk::service {

std::string new_uuid() {
  // Version 7: 48 bits of milliseconds, then random bits. Ids made here sort by time, so index inserts land at
  // the end of their index instead of on a random page.
  unsigned char b[16];
  randombytes_buf(b, sizeof b);
  using namespace std::chrono;
  auto ms = static_cast<std::uint64_t>(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  for (int i = 0; i < 6; ++i) b[i] = static_cast<unsigned char>(ms >> (40 - 8 * i));
  b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x70);
  b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string s;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += '-';
    s += hex[b[i] >> 4];
    s += hex[b[i] & 15];
  }
  return s;
}

}  // namespace zk::service
