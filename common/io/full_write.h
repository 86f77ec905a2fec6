// Whole-buffer writes: partial writes are continued, interrupted writes retried, and a write
// that accepts zero bytes is an error.
#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

#ifndef _WIN32
#include <sys/types.h>
#endif

namespace zk {

enum class FileMode {
  kTruncate,         // create or truncate (mode 0666 less the umask)
  kPrivateNoFollow,  // create or truncate with mode 0600; a symbolic link at the path is refused
  kCreateNew,        // create only; an existing file is an error (errc::file_exists)
  kAppend,           // create when missing, then append
};

// The error a write answers when it accepts zero bytes of a non-empty buffer.
std::error_code write_zero_error();

// Opens, writes every byte and closes. Answers the first error. (On Windows the host's file layer provides it.)
std::error_code write_whole_file(const std::filesystem::path& path, std::string_view bytes, FileMode mode);

// POSIX descriptors; the Windows build has its own file layer.
#ifndef _WIN32

// ::open, retried while a signal interrupts it. Answers the descriptor, or -1 with errno set.
int open_retrying(const char* path, int flags, mode_t mode = 0);

// Opens `path` in the given mode. Answers a file descriptor (>= 0), or -1 with `error` set.
int open_for_writing(const std::filesystem::path& path, FileMode mode, std::error_code& error);

// Writes every byte of `bytes` to `fd`.
std::error_code write_all(int fd, std::string_view bytes);

#endif  // _WIN32

}  // namespace zk
