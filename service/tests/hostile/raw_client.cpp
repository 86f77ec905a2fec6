/*
 * Talks to a service over plain TCP sockets bound to a chosen loopback address, then picks status,
 * body and process memory out of what comes back. A connection gathers its input in one buffer
 * that no reader empties: the three timed readers loop over read_some, which appends to it and
 * marks the end of the stream, until their own condition holds or a deadline passes. exchange
 * turns a token into a header line for exchange_with, which sends one request and returns the raw
 * text for status_of and body_of.
 */
#include "service/tests/hostile/raw_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

namespace zk::test {

RawConnection::RawConnection(int port, const std::string& source) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source.c_str(), &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Binding before connecting fixes the source address the service sees; the port in `from` stays
  // 0, so the kernel picks one.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

RawConnection::RawConnection(RawConnection&& o) noexcept
    : fd_(o.fd_), in_(std::move(o.in_)), peer_closed_(o.peer_closed_) {
  // Without this both objects would close the same descriptor, for instance when a vector of
  // connections grows.
  o.fd_ = -1;
}

bool RawConnection::send(const std::string& bytes) {
  if (fd_ < 0) return false;
  size_t off = 0;
  while (off < bytes.size()) {
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, 5000) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
    // Writes only what fits in the socket buffer and goes back to poll for the rest; MSG_NOSIGNAL
    // turns a write to a closed peer into an error instead of a SIGPIPE that would end the test
    // process.
    ssize_t n = ::send(fd_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

bool RawConnection::read_some(std::chrono::milliseconds wait) {
  if (fd_ < 0 || peer_closed_) return false;
  pollfd p{fd_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
  char buf[16384];
  ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
  // End of stream (0) and an error such as a reset (negative) both count as closed. A timeout
  // returns false above without setting the flag, so callers tell the two apart by peer_closed_.
  if (n <= 0) {
    peer_closed_ = true;
    return false;
  }
  in_.append(buf, static_cast<size_t>(n));
  return true;
}

std::string RawConnection::read_for(std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (!peer_closed_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // The cast rounds down, so with less than 1 ms left the loop ends.
    if (left.count() <= 0) break;
    read_some(left);
  }
  return in_;
}

static bool whole_answer(const std::string& s) {
  auto end = s.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  std::string head = s.substr(0, end);
  for (auto& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto cl = head.find("content-length:");
  if (cl == std::string::npos) return true;
  size_t len = std::stoul(head.substr(cl + 15));
  // With the blank line found at 50 and a Content-Length of 2, the answer is whole from 56 bytes
  // on.
  return s.size() >= end + 4 + len;
}

std::string RawConnection::read_answer(std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  // Earlier answers stay in in_, so once one is whole a later call returns at once.
  while (!peer_closed_ && !whole_answer(in_)) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    read_some(left);
  }
  return in_;
}

bool RawConnection::closed_within(std::chrono::milliseconds wait) {
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (!peer_closed_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    read_some(left);
  }
  return true;
}

std::string exchange(int port, const std::string& source, const std::string& method, const std::string& path,
                     const std::string& body, const std::string& token, std::chrono::milliseconds wait) {
  std::string head = token.empty() ? "" : "Authorization: Bearer " + token + "\r\n";
  return exchange_with(port, source, method, path, body, head, wait);
}

std::string exchange_with(int port, const std::string& source, const std::string& method, const std::string& path,
                          const std::string& body, const std::string& head_lines, std::chrono::milliseconds wait) {
  RawConnection c(port, source);
  std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + head_lines;
  // A POST, PUT or PATCH with an empty body still states Content-Length: 0.
  if (!body.empty() || method == "POST" || method == "PUT" || method == "PATCH") {
    if (head_lines.find("Content-Type:") == std::string::npos) request += "Content-Type: application/json\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  }
  request += "\r\n" + body;
  if (!c.send(request)) return "";
  return c.read_answer(wait);
}

int status_of(const std::string& raw) {
  // In "HTTP/1.1 200" the status takes offsets 9 to 11, hence at least 12 characters.
  if (raw.rfind("HTTP/1.", 0) != 0 || raw.size() < 12) return 0;
  return std::atoi(raw.substr(9, 3).c_str());
}

std::string body_of(const std::string& raw) {
  auto end = raw.find("\r\n\r\n");
  return end == std::string::npos ? "" : raw.substr(end + 4);
}

long resident_kib(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

}  // namespace zk::test
