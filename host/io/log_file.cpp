#include "host/io/log_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/io/full_write.h"
#include "common/io/unique_fd.h"

namespace zk {
namespace {

using Step = LogAppendFailure::Step;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// A file descriptor, or the step that failed.
struct Opened {
  UniqueFd fd;
  std::optional<LogAppendFailure> failure;
};

Opened failed(Step step, std::error_code error) { return {UniqueFd(), LogAppendFailure{step, error}}; }

// A new file once its header is written into it.
Opened with_header(UniqueFd fd, std::string_view header) {
  if (auto error = write_all(fd.get(), header)) return failed(Step::kHeader, error);
  return {std::move(fd), std::nullopt};
}

// A file that does not exist yet is created with its header by exactly one writer: it is written
// unnamed and linked into place, which fails when another writer's file got there first; folders
// without unnamed files (FAT, network shares) create it exclusively instead. So the header is
// written once, and only by the writer that created the file.
Opened open_log_file(const std::filesystem::path& folder, const std::filesystem::path& file, std::string_view header) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    UniqueFd existing(open_retrying(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (existing) return {std::move(existing), std::nullopt};
    if (errno != ENOENT) return failed(Step::kOpen, last_error());

    UniqueFd unnamed(open_retrying(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
    if (unnamed) {
      Opened written = with_header(std::move(unnamed), header);
      if (written.failure) return written;
      const std::string name = "/proc/self/fd/" + std::to_string(written.fd.get());
      if (::linkat(AT_FDCWD, name.c_str(), AT_FDCWD, file.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        if (::fcntl(written.fd.get(), F_SETFL, O_APPEND) != 0) return failed(Step::kOpen, last_error());
        return written;
      }
      if (errno == EEXIST) continue;  // another writer created it: append to theirs
    }

    UniqueFd created(open_retrying(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0666));
    if (!created) {
      if (errno == EEXIST) continue;
      return failed(Step::kOpen, last_error());
    }
    return with_header(std::move(created), header);
  }
  // The name keeps appearing and vanishing (a dangling link, say).
  return failed(Step::kOpen, std::make_error_code(std::errc::file_exists));
}

}  // namespace

std::optional<LogAppendFailure> append_log_row(const std::filesystem::path& folder, const std::filesystem::path& file,
                                               std::string_view header, std::string_view row) {
  Opened log = open_log_file(folder, file, header);
  if (log.failure) return log.failure;
  if (auto error = write_all(log.fd.get(), row)) return LogAppendFailure{Step::kRow, error};
  if (auto error = log.fd.close()) return LogAppendFailure{Step::kRow, error};
  return std::nullopt;
}

}  // namespace zk
