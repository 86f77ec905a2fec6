// A folder that belongs to this user alone: made with mode 0700 when missing, and refused when it is
// a link, belongs to someone else, or lets others in.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace zk {

// The account a private folder must belong to: the effective user id on POSIX systems. Windows keeps such folders
// in the user's own profile, where they are private already, and answers 0.
using UserId = unsigned int;
UserId current_user_id();

// The user's own folder for temporary files, when the system names one ($TMPDIR; on Windows the user's
// temporary folder), as UTF-8.
const char* user_temporary_folder();

// The user's runtime folder ($XDG_RUNTIME_DIR), or null; Windows has none.
const char* user_runtime_folder();

// Fails with the reason when `folder` is not private to the user `uid` (as found now, without creating anything).
Result<void> check_private_folder(const std::filesystem::path& folder, UserId uid);

// Creates `folder` (its parent must exist) with mode 0700 when it is missing, then checks it as above.
Result<void> ensure_private_folder(const std::filesystem::path& folder, UserId uid);

}  // namespace zk
