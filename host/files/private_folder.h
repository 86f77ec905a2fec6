// A folder that belongs to this user alone: made with mode 0700 when missing, and refused when it is
// a link, belongs to someone else, or lets others in.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace zk {

// Why `folder` is not private to the user `uid` (as found now, without creating anything), or nothing.
std::optional<std::string> private_folder_problem(const std::filesystem::path& folder, uid_t uid);

// Creates `folder` (its parent must exist) with mode 0700 when it is missing, then checks it as
// above. Answers nothing when the folder is private, else the description of the problem.
std::optional<std::string> ensure_private_folder(const std::filesystem::path& folder, uid_t uid);

}  // namespace zk
