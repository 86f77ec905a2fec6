// Files replaced atomically and durably, in folders private to the user.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace zk {

// `folder` private to this user (see private_folder.h), created with its parent when missing. A failure is
// the reason.
Result<void> ensure_private_folder_and_parent(const std::filesystem::path& folder);

// Replaces `target` by a file holding `bytes`: written to `temporary` (beside it), flushed to the disk,
// renamed over `target`, and the folder flushed, so that after a crash `target` is the old file or the new one,
// whole. A link at `temporary` is not followed. On failure `temporary` is removed and the reason answered.
Result<void> replace_file_durably(const std::filesystem::path& target, const std::filesystem::path& temporary,
                                  std::string_view bytes);

// The whole file, or nothing when it does not exist; a link at `path` is refused. Reading stops once more
// than `max_bytes` have been read, so a longer answer means the file is too large. A failure is the reason.
Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace zk
