/*
 * Prepares a private folder, replaces a file in it and reads one back, each step reporting its
 * failure as text. Callers prepare the folder before replacing a file, since the replacement
 * creates no folders. The calls share no state beyond the disk.
 */
#include "host/io/durable_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "common/io/full_write.h"
#include "common/io/unique_fd.h"
#include "host/io/private_folder.h"

namespace zk {
namespace {

std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

// Flushes a folder's entries (a rename or a new file in it) to the disk.
Result<void> sync_folder(const std::filesystem::path& folder) {
  const UniqueFd fd(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return failure("cannot open the folder " + folder.string() + ": " + errno_text());
  if (::fsync(fd.get()) != 0) return failure("cannot flush the folder " + folder.string() + ": " + errno_text());
  return {};
}

}  // namespace

Result<void> ensure_private_folder_and_parent(const std::filesystem::path& folder) {
  struct stat info {};
  // An existing entry, links included, is only checked; creation and the flush of the parent are
  // for a missing one.
  if (::lstat(folder.c_str(), &info) == 0) return check_private_folder(folder, ::geteuid());
  const auto profile = folder.parent_path();
  std::error_code error;
  if (!std::filesystem::exists(profile, error)) {
    std::filesystem::create_directories(profile, error);
    if (error) return failure("cannot create the folder " + profile.string() + ": " + error.message());
    std::filesystem::permissions(profile, std::filesystem::perms::owner_all, error);
  }
  ZK_TRY(ensure_private_folder(folder, ::geteuid()));
  return sync_folder(profile);
}

// Both paths must be on the same file system, since rename cannot move a file across two.
Result<void> replace_file_durably(const std::filesystem::path& target, const std::filesystem::path& temporary,
                                  std::string_view bytes) {
  std::error_code error;
  UniqueFd fd(open_for_writing(temporary, FileMode::kPrivateNoFollow, error));
  if (!fd) return failure("cannot create " + temporary.string() + ": " + error.message());
  error = write_all(fd.get(), bytes);
  // Flushed before the rename, so the target name cannot reach the disk ahead of its content.
  if (!error && ::fsync(fd.get()) != 0) error = std::error_code(errno, std::generic_category());
  if (const auto closed = fd.close(); !error) error = closed;
  if (error) {
    ::unlink(temporary.c_str());
    return failure("cannot write " + temporary.string() + ": " + error.message());
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Taken before the unlink, which may change errno.
    const std::string text = "cannot replace " + target.string() + ": " + errno_text();
    ::unlink(temporary.c_str());
    return failure(text);
  }
  // The target is already replaced here; a failure says only that the change may not outlast a
  // crash.
  return sync_folder(target.parent_path());
}

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes) {
  const UniqueFd fd(open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // A missing file is a success holding nothing, distinct from an empty file, which gives an
    // empty text.
    if (errno == ENOENT) return std::optional<std::string>();
    return failure("cannot open " + path.string() + ": " + errno_text());
  }
  std::string text;
  char buffer[65536];
  // A file of exactly max_bytes is read to its end. A larger one stops the loop after at most one
  // 64 KiB buffer too many, and the caller has to compare the length.
  while (text.size() <= max_bytes) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure("cannot read " + path.string() + ": " + errno_text());
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(text));
}

}  // namespace zk
