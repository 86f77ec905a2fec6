#include "host/files/offline_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "build_config.h"
#include "host/files/full_write.h"
#include "host/files/private_folder.h"

namespace zk {
namespace {

std::string errno_text() { return std::error_code(errno, std::generic_category()).message(); }

// Flushes a folder's entries (a rename or a new file in it) to the disk.
std::optional<std::string> sync_folder(const std::filesystem::path& folder) {
  const int fd = open_retrying(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return "cannot open the folder " + folder.string() + ": " + errno_text();
  std::optional<std::string> problem;
  if (::fsync(fd) != 0) problem = "cannot flush the folder " + folder.string() + ": " + errno_text();
  ::close(fd);
  return problem;
}

// The journal folder, private to this user, and the profile folder above it (made 0700 when missing).
std::optional<std::string> ensure_journal_folder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) == 0) return private_folder_problem(folder, ::geteuid());
  const auto profile = folder.parent_path();
  std::error_code error;
  if (!std::filesystem::exists(profile, error)) {
    std::filesystem::create_directories(profile, error);
    if (error) return "cannot create the folder " + profile.string() + ": " + error.message();
    std::filesystem::permissions(profile, std::filesystem::perms::owner_all, error);
  }
  if (auto problem = ensure_private_folder(folder, ::geteuid())) return problem;
  return sync_folder(profile);
}

std::string failed(const std::string& what, const std::filesystem::path& path) {
  return "Could not store the offline journal: " + what + " " + path.string() + ": " + errno_text();
}

}  // namespace

std::optional<std::string> journal_key_problem(std::string_view key) {
  bool valid = !key.empty() && key.size() <= kMaxJournalKeyLength;
  for (char c : key) valid = valid && ((c >= 'a' && c <= 'z') || c == '_');
  if (valid) return std::nullopt;
  std::string shown(key.substr(0, kMaxJournalKeyLength));
  if (key.size() > kMaxJournalKeyLength) shown += "...";
  return "invalid journal key \"" + shown + "\": a key is 1 to 64 characters of a-z and _";
}

std::optional<std::string> journal_size_problem(std::size_t bytes) {
  if (bytes <= kMaxJournalDocumentBytes) return std::nullopt;
  return "journal document too large: " + std::to_string(bytes) + " bytes (the limit is " +
         std::to_string(kMaxJournalDocumentBytes) + " bytes, 16 MiB)";
}

std::optional<std::filesystem::path> profile_folder(const char* xdg_data_home, const char* home,
                                                    std::string_view identifier) {
  // As GLib does: a relative XDG_DATA_HOME is ignored.
  if (xdg_data_home && xdg_data_home[0] == '/') return std::filesystem::path(xdg_data_home) / identifier;
  if (home && home[0] == '/') return std::filesystem::path(home) / ".local" / "share" / identifier;
  return std::nullopt;
}

std::filesystem::path journal_document_path(const std::filesystem::path& journal_folder, std::string_view key) {
  return journal_folder / (std::string(key) + ".json");
}

OfflineJournal::OfflineJournal(std::filesystem::path journal_folder) : folder_(std::move(journal_folder)) {}

CommandOutcome OfflineJournal::write(const std::string& key, std::string_view value) const {
  if (auto problem = journal_key_problem(key)) return CommandOutcome::failure(*problem);
  if (auto problem = journal_size_problem(value.size())) return CommandOutcome::failure(*problem);
  if (folder_.empty()) return CommandOutcome::failure("Could not store the offline journal: no profile folder (HOME is not set)");
  if (auto problem = ensure_journal_folder(folder_)) return CommandOutcome::failure("Could not store the offline journal: " + *problem);

  const auto target = journal_document_path(folder_, key);
  // One temporary name per key: an earlier write that died part-way left only this file, which is redone.
  const auto temporary = folder_ / (key + ".json.tmp");
  std::error_code error;
  const int fd = open_for_writing(temporary, FileMode::kPrivateNoFollow, error);
  if (fd < 0) return CommandOutcome::failure("Could not store the offline journal: cannot create " + temporary.string() + ": " + error.message());
  error = write_all(fd, value);
  if (!error && ::fsync(fd) != 0) error = std::error_code(errno, std::generic_category());
  if (::close(fd) != 0 && !error && errno != EINTR) error = std::error_code(errno, std::generic_category());
  if (error) {
    ::unlink(temporary.c_str());
    return CommandOutcome::failure("Could not store the offline journal: cannot write " + temporary.string() + ": " + error.message());
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const std::string text = failed("cannot replace", target);
    ::unlink(temporary.c_str());
    return CommandOutcome::failure(text);
  }
  if (auto problem = sync_folder(folder_)) return CommandOutcome::failure("Could not store the offline journal: " + *problem);
  return CommandOutcome::success(nullptr);
}

CommandOutcome OfflineJournal::read(const std::string& key) const {
  if (auto problem = journal_key_problem(key)) return CommandOutcome::failure(*problem);
  if (folder_.empty()) return CommandOutcome::success(nullptr);
  const auto path = journal_document_path(folder_, key);
  const int fd = open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return CommandOutcome::success(nullptr);
    return CommandOutcome::failure("Could not read the offline journal: cannot open " + path.string() + ": " + errno_text());
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string message = "Could not read the offline journal: cannot read " + path.string() + ": " + errno_text();
      ::close(fd);
      return CommandOutcome::failure(message);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (auto problem = journal_size_problem(text.size())) {
      ::close(fd);
      return CommandOutcome::failure("Could not read the offline journal: " + path.string() + ": " + *problem);
    }
  }
  ::close(fd);
  return CommandOutcome::success(std::move(text));
}

OfflineJournal journal_from_environment() {
  auto profile = profile_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), config::kIdentifier);
  return OfflineJournal(profile ? *profile / kJournalFolderName : std::filesystem::path());
}

}  // namespace zk
