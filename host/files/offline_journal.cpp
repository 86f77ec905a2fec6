#include "host/files/offline_journal.h"

#include <cstdlib>

#include "build_config.h"
#include "host/io/durable_file.h"

namespace zk {
namespace {

constexpr std::string_view kStoreFailed = "Could not store the offline journal: ";
constexpr std::string_view kReadFailed = "Could not read the offline journal: ";

// The error of `result` after `prefix`.
Failure with_prefix(std::string_view prefix, const Result<void>& result) {
  return failure(std::string(prefix) + result.error());
}

}  // namespace

Result<void> check_journal_key(std::string_view key) {
  bool valid = !key.empty() && key.size() <= kMaxJournalKeyLength;
  for (char c : key) valid = valid && ((c >= 'a' && c <= 'z') || c == '_');
  if (valid) return {};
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
  if (auto folder = ensure_private_folder_and_parent(folder_); !folder) return with_prefix(kStoreFailed, folder);

  const auto target = journal_document_path(folder_, key);
  // One temporary name per key: an earlier write that died part-way left only this file, which is redone.
  const auto temporary = folder_ / (key + ".json.tmp");
  if (auto replaced = replace_file_durably(target, temporary, value); !replaced) {
    return with_prefix(kStoreFailed, replaced);
  }
  return nullptr;
}

CommandResult OfflineJournal::read(const std::string& key) const {
  ZK_TRY(check_journal_key(key));
  if (folder_.empty()) return nullptr;
  const auto path = journal_document_path(folder_, key);
  auto text = read_whole_file(path, kMaxJournalDocumentBytes);
  if (!text) return failure(std::string(kReadFailed) + text.error());
  if (!*text) return nullptr;
  if (auto size = check_journal_size((*text)->size()); !size) {
    return failure(std::string(kReadFailed) + path.string() + ": " + size.error());
  }
  return std::move(**text);
}

OfflineJournal journal_from_environment() {
  auto profile = profile_folder(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"), config::kIdentifier);
  return OfflineJournal(profile ? *profile / kJournalFolderName : std::filesystem::path());
}

}  // namespace zk
