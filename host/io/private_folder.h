// A folder that belongs to this user alone: made with mode 0700 when missing, and refused when it is
// a link, belongs to someone else, or lets others in.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "common/result.h"

namespace zk {

// Fails with the reason when `folder` is not private to the user `uid` (as found now, without creating anything).
Result<void> check_private_folder(const std::filesystem::path& folder, uid_t uid);

// Creates `folder` (its parent must exist) with mode 0700 when it is missing, then checks it as above.
Result<void> ensure_private_folder(const std::filesystem::path& folder, uid_t uid);

}  // namespace zk
