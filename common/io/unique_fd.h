// A file descriptor that is closed exactly once, on every path.
#pragma once

// POSIX descriptors; the Windows build has its own file layer.
#ifndef _WIN32

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace zk {

class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Gives the descriptor up without closing it.
  int release() { return std::exchange(fd_, -1); }

  // Closes the descriptor held (its error is lost) and holds `fd` instead.
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

  // Closes now and answers close()'s error: a delayed write failure (a network file system, say) shows only
  // here. An interrupted close has still released the descriptor, and is no error.
  std::error_code close() {
    if (fd_ < 0) return {};
    const int result = ::close(std::exchange(fd_, -1));
    if (result != 0 && errno != EINTR) return std::error_code(errno, std::generic_category());
    return {};
  }

 private:
  int fd_ = -1;
};

}  // namespace zk

#endif  // _WIN32
