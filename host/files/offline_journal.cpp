/*
 * Keeps text documents on disk, one file per key, and reads them back. A write goes from the
 * checks of key and size, through preparing the folder, to the file steps, and stops at the first
 * failure with one error text. A read makes the same key check but creates nothing, and a missing
 * document is null rather than an error. The object holds only the folder path, so each call works
 * from the disk; an empty path stands for having no profile folder.
 */
#include "host/files/offline_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "build_config.h"
#include "common/io/full_write.h"
#include "common/io/unique_fd.h"
#include "host/io/private_folder.h"

namespace zk {
namespace {

// Reads errno at the moment of the call, so it has to run before another system call can change
// it.
std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

// Flushes a folder's entries (a rename or a new file in it) to the disk.
Result<void> sync_folder(const std::filesystem::path& folder) {
  const UniqueFd fd(open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return failure("cannot open the folder " + folder.string() + ": " + errno_text());
  if (::fsync(fd.get()) != 0) return failure("cannot flush the folder " + folder.string() + ": " + errno_text());
  return {};
}

// The journal folder, private to this user, and the profile folder above it (made 0700 when missing).
Result<void> ensure_journal_folder(const std::filesystem::path& folder) {
  struct stat info {};
  // lstat looks at a link itself, so even a dangling link counts as present and goes to the check
  // instead of to creation.
  if (::lstat(folder.c_str(), &info) == 0) return check_private_folder(folder, ::geteuid());
  const auto profile = folder.parent_path();
  std::error_code error;
  if (!std::filesystem::exists(profile, error)) {
    std::filesystem::create_directories(profile, error);
    if (error) return failure("cannot create the folder " + profile.string() + ": " + error.message());
    std::filesystem::permissions(profile, std::filesystem::perms::owner_all, error);
  }
  ZK_TRY(ensure_private_folder(folder, ::geteuid()));
  // The new folder is an entry in the profile folder; without this flush a crash could lose it
  // together with the document just written.
  return sync_folder(profile);
}

constexpr std::string_view kStoreFailed = "Could not store the offline journal: ";
constexpr std::string_view kReadFailed = "Could not read the offline journal: ";

// The error of `result` after `prefix`.
Failure with_prefix(std::string_view prefix, const Result<void>& result) {
  // Callers pass a failed result only, since its error text is read without a test.
  return failure(std::string(prefix) + result.error());
}

}  // namespace

Result<void> check_journal_key(std::string_view key) {
  bool valid = !key.empty() && key.size() <= kMaxJournalKeyLength;
  // One bad character makes the key invalid for good. As "." and "/" are excluded, a key cannot
  // step out of the journal folder or look like another key's temporary file.
  for (char c : key) valid = valid && ((c >= 'a' && c <= 'z') || c == '_');
  if (valid) return {};
  // Limits what the message repeats: a key of 70 characters is shown as its first 64 and "...".
  std::string shown(key.substr(0, kMaxJournalKeyLength));
  if (key.size() > kMaxJournalKeyLength) shown += "...";
  return failure("invalid journal key \"" + shown + "\": a key is 1 to 64 characters of a-z and _");
}

Result<void> check_journal_size(std::size_t bytes) {
  if (bytes <= kMaxJournalDocumentBytes) return {};
  return failure("journal document too large: " + std::to_string(bytes) + " bytes (the limit is " +
                 std::to_string(kMaxJournalDocumentBytes) + " bytes, 16 MiB)");
}

std::optional<std::filesystem::path> profile_folder(const char* xdg_data_home, const char* home,
                                                    std::string_view identifier) {
  // As GLib does: a relative XDG_DATA_HOME is ignored.
  if (xdg_data_home && xdg_data_home[0] == '/') return std::filesystem::path(xdg_data_home) / identifier;
  // The test of the first character also turns down an empty HOME. With /home/u the answer is
  // /home/u/.local/share/<identifier>.
  if (home && home[0] == '/') return std::filesystem::path(home) / ".local" / "share" / identifier;
  return std::nullopt;
}

std::filesystem::path journal_document_path(const std::filesystem::path& journal_folder, std::string_view key) {
  return journal_folder / (std::string(key) + ".json");
}

OfflineJournal::OfflineJournal(std::filesystem::path journal_folder) : folder_(std::move(journal_folder)) {}

CommandResult OfflineJournal::write(const std::string& key, std::string_view value) const {
  ZK_TRY(check_journal_key(key));
  ZK_TRY(check_journal_size(value.size()));
  if (folder_.empty()) return failure(std::string(kStoreFailed) + "no profile folder (HOME is not set)");
  if (auto folder = ensure_journal_folder(folder_); !folder) return with_prefix(kStoreFailed, folder);

  const auto target = journal_document_path(folder_, key);
  // One temporary name per key: an earlier write that died part-way left only this file, which is redone.
  const auto temporary = folder_ / (key + ".json.tmp");
  std::error_code error;
  UniqueFd fd(open_for_writing(temporary, FileMode::kPrivateNoFollow, error));
  if (!fd) return failure(std::string(kStoreFailed) + "cannot create " + temporary.string() + ": " + error.message());
  error = write_all(fd.get(), value);
  // The data must be on the disk before the rename; otherwise a crash could leave the new name
  // pointing at incomplete content.
  if (!error && ::fsync(fd.get()) != 0) error = std::error_code(errno, std::generic_category());
  // The file is closed even after a failed write, and the earliest error is the one kept.
  if (const auto closed = fd.close(); !error) error = closed;
  if (error) {
    ::unlink(temporary.c_str());
    return failure(std::string(kStoreFailed) + "cannot write " + temporary.string() + ": " + error.message());
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // The text is built before the unlink, which may overwrite errno.
    const std::string text = std::string(kStoreFailed) + "cannot replace " + target.string() + ": " + errno_text();
    ::unlink(temporary.c_str());
    return failure(text);
  }
  // At this point the rename has already happened, so a failure here means the new document is in
  // place but not confirmed to survive a crash.
  if (auto synced = sync_folder(folder_); !synced) return with_prefix(kStoreFailed, synced);
  return nullptr;
}

CommandResult OfflineJournal::read(const std::string& key) const {
  ZK_TRY(check_journal_key(key));
  if (folder_.empty()) return nullptr;
  const auto path = journal_document_path(folder_, key);
  // With O_NOFOLLOW a link in place of the document fails to open and is reported as an error.
  const UniqueFd fd(open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    // This also covers a journal folder that has not been created yet.
    if (errno == ENOENT) return nullptr;
    return failure(std::string(kReadFailed) + "cannot open " + path.string() + ": " + errno_text());
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(std::string(kReadFailed) + "cannot read " + path.string() + ": " + errno_text());
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Checking after each chunk keeps an oversized file from filling memory: at most one 64 KiB
    // buffer beyond the limit is held. A file of exactly 16 MiB passes.
    if (auto size = check_journal_size(text.size()); !size) {
      return failure(std::string(kReadFailed) + path.string() + ": " + size.error());
    }
  }
  return text;
}

OfflineJournal journal_from_environment() {
  auto profile = profile_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), config::kIdentifier);
  return OfflineJournal(profile ? *profile / kJournalFolderName : std::filesystem::path());
}

}  // namespace zk
