/*
 * Opens a file in one of the FileMode ways, writes a whole buffer to it and reports the first
 * failure as a std::error_code. write_whole_file chains open_for_writing, write_all and the close,
 * with a UniqueFd owning the descriptor between them. System failures carry errno; a write that
 * accepts nothing has its own category.
 */
#include "common/io/full_write.h"

#include <string>

namespace zk {
namespace {

class WriteZeroCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "write"; }
  std::string message(int) const override { return "failed to write whole buffer"; }
};

}  // namespace

std::error_code write_zero_error() {
  // Static because an error_code keeps only a pointer to its category, and categories compare by
  // address.
  static const WriteZeroCategory category;
  return std::error_code(1, category);
}

}  // namespace zk

// POSIX descriptors; the Windows build has its own file layer.
#ifndef _WIN32

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "common/io/unique_fd.h"

namespace zk {

int open_retrying(const char* path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path, flags, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

int open_for_writing(const std::filesystem::path& path, FileMode mode, std::error_code& error) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  mode_t permissions = 0666;
  switch (mode) {
    case FileMode::kTruncate:
      flags |= O_TRUNC;
      break;
    case FileMode::kPrivateNoFollow:
      // O_NOFOLLOW concerns only the last component of the path. The 0600 below applies when the
      // file is created; an existing file keeps its permissions.
      flags |= O_TRUNC | O_NOFOLLOW;
      permissions = 0600;
      break;
    case FileMode::kCreateNew:
      flags |= O_EXCL;
      break;
    case FileMode::kAppend:
      flags |= O_APPEND;
      break;
  }
  const int fd = open_retrying(path.c_str(), flags, permissions);
  if (fd < 0) {
    error = std::error_code(errno, std::generic_category());
  } else {
    error.clear();
  }
  return fd;
}

std::error_code write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::error_code(errno, std::generic_category());
    }
    if (n == 0) return write_zero_error();
    // If write takes 4 of 10 bytes, the next round offers the remaining 6.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

std::error_code write_whole_file(const std::filesystem::path& path, std::string_view bytes, FileMode mode) {
  std::error_code error;
  UniqueFd fd(open_for_writing(path, mode, error));
  if (!fd) return error;
  error = write_all(fd.get(), bytes);
  // close() can report a delayed write failure (for example on network file systems).
  if (const auto closed = fd.close(); !error) error = closed;
  return error;
}

}  // namespace zk

#endif  // _WIN32
