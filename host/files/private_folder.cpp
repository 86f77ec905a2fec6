/*
 * Judges whether a folder is private to one user and can create it first. Creation ends in the
 * same check, so a folder that was already there gets no easier treatment than a new one.
 */
#include "host/files/private_folder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace zk {

std::optional<std::string> private_folder_problem(const std::filesystem::path& folder, uid_t uid) {
  struct stat info {};
  const std::string name = "the folder " + folder.string();
  if (::lstat(folder.c_str(), &info) != 0) return name + ": " + std::error_code(errno, std::generic_category()).message();
  if (S_ISLNK(info.st_mode)) return name + " is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return name + " is not a folder";
  if (info.st_uid != uid) return name + " belongs to another user";
  // Any permission for group or others counts: 0750 leaves 050 and is refused, 0700 leaves 0.
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return name + " is open to other users (mode " + mode + ")";
  }
  return std::nullopt;
}

std::optional<std::string> ensure_private_folder(const std::filesystem::path& folder, uid_t uid) {
  // EEXIST is no failure here, because whatever already has the name is judged below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return "cannot create the folder " + folder.string() + ": " + std::error_code(errno, std::generic_category()).message();
  }
  return private_folder_problem(folder, uid);
}

}  // namespace zk
