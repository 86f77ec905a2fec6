/*
 * Creates a folder when asked and judges what stands at its path by type, owner and mode. Creation
 * proves nothing by itself: ensure_private_folder ends in check_private_folder, whether mkdir made
 * the folder or found the name taken.
 */
#include "host/io/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace zk {

UserId current_user_id() { return ::geteuid(); }

const char* user_temporary_folder() { return std::getenv("TMPDIR"); }

const char* user_runtime_folder() { return std::getenv("XDG_RUNTIME_DIR"); }

Result<void> check_private_folder(const std::filesystem::path& folder, UserId uid) {
  struct stat info {};
  const std::string name = "the folder " + folder.string();
  // lstat describes the link itself; stat would follow it, and the link test below could not
  // succeed.
  if (::lstat(folder.c_str(), &info) != 0) {
    return failure(name + ": " + std::error_code(errno, std::generic_category()).message());
  }
  if (S_ISLNK(info.st_mode)) return failure(name + " is a symbolic link");
  if (!S_ISDIR(info.st_mode)) return failure(name + " is not a folder");
  if (info.st_uid != uid) return failure(name + " belongs to another user");
  // 077 covers the group and other bits: 0750 & 077 is 050 and is refused, 0700 gives 0 and
  // passes.
  if ((info.st_mode & 077) != 0) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    return failure(name + " is open to other users (mode " + mode + ")");
  }
  return {};
}

Result<void> ensure_private_folder(const std::filesystem::path& folder, UserId uid) {
  // EEXIST is let through because the name may belong to a file, a link or a folder with another
  // mode; the check below decides, and an existing folder's mode is not changed.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return failure("cannot create the folder " + folder.string() + ": " +
                   std::error_code(errno, std::generic_category()).message());
  }
  return check_private_folder(folder, uid);
}

}  // namespace zk
