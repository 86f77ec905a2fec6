// Loopback clients for hostile-traffic tests: raw connections from a chosen 127.x.y.z source address, written
// and read byte by byte, with every wait bounded.
#pragma once

#include <chrono>
#include <string>

namespace zk::test {

class RawConnection {
 public:
  // Connects to 127.0.0.1:port from `source` (an address of 127.0.0.0/8). ok() tells whether it worked.
  RawConnection(int port, const std::string& source = "127.0.0.1");
  ~RawConnection();
  RawConnection(RawConnection&& other) noexcept;
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Sends everything; false when the peer closed or refused.
  bool send(const std::string& bytes);
  // Reads what has arrived until the peer closes or `wait` passes; answers everything read so far.
  std::string read_for(std::chrono::milliseconds wait);
  // Reads until a whole HTTP answer (head and Content-Length body) has arrived, the peer closes or `wait` passes.
  std::string read_answer(std::chrono::milliseconds wait);
  // True once the peer has closed the connection (end of stream or reset), waiting at most `wait`.
  bool closed_within(std::chrono::milliseconds wait);
  const std::string& received() const { return in_; }

 private:
  int fd_ = -1;
  std::string in_;
  bool peer_closed_ = false;
  bool read_some(std::chrono::milliseconds wait);
};

// One request on a new connection from `source`; answers the raw answer ("" when none came within `wait`).
std::string exchange(int port, const std::string& source, const std::string& method, const std::string& path,
                     const std::string& body = "", const std::string& token = "",
                     std::chrono::milliseconds wait = std::chrono::seconds(60));

// The same with header lines of one's own ("Name: value\r\n" each); a Content-Type among them replaces the JSON one.
std::string exchange_with(int port, const std::string& source, const std::string& method, const std::string& path,
                          const std::string& body, const std::string& head_lines,
                          std::chrono::milliseconds wait = std::chrono::seconds(60));

// The status of the first HTTP answer in `raw`, or 0.
int status_of(const std::string& raw);
// The body after the head of `raw`.
std::string body_of(const std::string& raw);

// Resident memory of a process in KiB (VmRSS).
long resident_kib(int pid);

}  // namespace zk::test
