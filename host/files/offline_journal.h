// The offline journal: named text documents in the terminal's profile folder, each replaced atomically and
// durably. The interface keeps its offline queue here as well as in the web view's local storage, which
// loses writes made shortly before a crash.
//
// A write goes to a temporary file in the same folder, is flushed to the disk, renamed over the old
// document and the folder is flushed: after a crash a read finds the old document or the new one, whole.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/command_types.h"

namespace zk {

inline constexpr std::size_t kMaxJournalKeyLength = 64;
inline constexpr std::size_t kMaxJournalDocumentBytes = 16u * 1024u * 1024u;
// Subfolder of the profile folder holding one file per key.
inline constexpr const char* kJournalFolderName = "offline-journal";

// Fails with the reason when `key` cannot name a document (keys are 1 to 64 of a-z and _).
Result<void> check_journal_key(std::string_view key);

// Fails with the reason when a document of `bytes` bytes cannot be stored (more than 16 MiB).
Result<void> check_journal_size(std::size_t bytes);

// The terminal's profile folder, as the window's web view finds it: $XDG_DATA_HOME/<identifier> when
// XDG_DATA_HOME is an absolute path, else $HOME/.local/share/<identifier>. Nothing when neither is usable.
std::optional<std::filesystem::path> profile_folder(const char* xdg_data_home, const char* home,
                                                    std::string_view identifier);

// The file of `key` (already checked) inside the journal folder.
std::filesystem::path journal_document_path(const std::filesystem::path& journal_folder, std::string_view key);

class OfflineJournal {
 public:
  // `journal_folder` is created (mode 0700, with the profile folder above it) on the first write.
  explicit OfflineJournal(std::filesystem::path journal_folder);

  // offline_journal_write: replaces the document; answers null once it is on the disk.
  CommandResult write(const std::string& key, std::string_view value) const;
  // offline_journal_read: the stored text, or null when there is none.
  CommandResult read(const std::string& key) const;

  const std::filesystem::path& folder() const { return folder_; }

 private:
  std::filesystem::path folder_;
};

// The journal in the profile folder of the running user (from the environment).
OfflineJournal journal_from_environment();

}  // namespace zk
