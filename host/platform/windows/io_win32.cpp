// The file operations of host/io for Windows: wide paths, CreateFileW, FlushFileBuffers and MoveFileExW.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/io/full_write.h"
#include "host/io/durable_file.h"
#include "host/io/ip_address.h"
#include "host/io/log_file.h"
#include "host/io/private_folder.h"
#include "host/io/utf8_path.h"
#include "host/platform/windows/win32_text.h"

namespace zk {
namespace {

using win32::Handle;
using win32::last_error_code;

// Lets other handles read, write, rename or delete the file while it is open here.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string shown(const std::filesystem::path& path) { return win32::utf8(path.native()); }

// Asks the open handle, not the path, so the answer concerns the very file that was opened. The
// file must have been opened with FILE_FLAG_OPEN_REPARSE_POINT, or the handle would belong to the
// link's target.
bool is_reparse_point(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  return ::GetFileInformationByHandle(file, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::error_code write_all(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit length, so large data goes out in pieces of at most 1 GiB: 2.5 GiB
    // is requested as 1, 1 and 0.5. A short write simply continues from where it stopped.
    const DWORD chunk = bytes.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr)) return last_error_code();
    // A successful write of nothing would otherwise repeat this loop forever.
    if (written == 0) return write_zero_error();
    bytes.remove_prefix(written);
  }
  return {};
}

// Closes and answers CloseHandle's error.
std::error_code close(Handle& file) {
  // Ownership is released first so that the destructor does not close the same handle again.
  const HANDLE h = file.release();
  return h && !::CloseHandle(h) ? last_error_code() : std::error_code();
}

Handle open_file(const std::filesystem::path& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  return Handle(
      ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr));
}

}  // namespace

// --- full_write.h

std::error_code write_whole_file(const std::filesystem::path& path, std::string_view bytes, FileMode mode) {
  Handle file;
  switch (mode) {
    case FileMode::kTruncate:
      file = open_file(path, GENERIC_WRITE, CREATE_ALWAYS);
      break;
    case FileMode::kPrivateNoFollow:
      // OPEN_ALWAYS leaves existing contents alone, so a link is turned down before anything is
      // cut. SetEndOfFile then empties the file, as the position is still zero.
      file = open_file(path, GENERIC_WRITE, OPEN_ALWAYS, FILE_FLAG_OPEN_REPARSE_POINT);
      if (file && is_reparse_point(file.get())) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
      if (file && !::SetEndOfFile(file.get())) return last_error_code();
      break;
    case FileMode::kCreateNew:
      file = open_file(path, GENERIC_WRITE, CREATE_NEW);
      if (!file && (::GetLastError() == ERROR_FILE_EXISTS || ::GetLastError() == ERROR_ALREADY_EXISTS)) {
        return std::make_error_code(std::errc::file_exists);
      }
      break;
    case FileMode::kAppend:
      // With append access alone, each write lands at the current end of the file, even when other
      // writers have extended it meanwhile.
      file = open_file(path, FILE_APPEND_DATA, OPEN_ALWAYS);
      break;
  }
  if (!file) return last_error_code();
  std::error_code error = write_all(file.get(), bytes);
  // The close error counts only when the writing succeeded, so the first cause is the one
  // reported.
  if (const auto closed = close(file); !error) error = closed;
  return error;
}

// --- private_folder.h

UserId current_user_id() { return 0; }

const char* user_temporary_folder() {
  // The static keeps the returned pointer valid for later callers, and the folder is looked up
  // only once.
  static const std::string folder = [] {
    wchar_t buffer[MAX_PATH + 2];
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, buffer);
    // On success the length excludes the terminator, so at most MAX_PATH + 1 characters fit the
    // buffer. A larger value is the size that would have been needed, and gives an empty string,
    // as a failure does.
    return length > 0 && length <= MAX_PATH + 1 ? win32::utf8(std::wstring_view(buffer, length)) : std::string();
  }();
  return folder.empty() ? nullptr : folder.c_str();
}

const char* user_runtime_folder() { return nullptr; }

Result<void> check_private_folder(const std::filesystem::path& folder, UserId) {
  const std::string name = "the folder " + shown(folder);
  // The attributes are those of a link itself, not of its target, which is what lets the next
  // checks recognise one. The user id plays no part here.
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return failure(name + ": " + win32::describe_last_error());
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return failure(name + " is a link");
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return failure(name + " is not a folder");
  return {};
}

Result<void> ensure_private_folder(const std::filesystem::path& folder, UserId uid) {
  // An existing name is no error yet: the check below accepts a folder and refuses a plain file or
  // a link.
  if (!::CreateDirectoryW(folder.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) {
    return failure("cannot create the folder " + shown(folder) + ": " + win32::describe_last_error());
  }
  return check_private_folder(folder, uid);
}

// --- log_file.h

std::optional<LogAppendFailure> append_log_row(const std::filesystem::path& folder, const std::filesystem::path& file,
                                               std::string_view header, std::string_view row) {
  using Step = LogAppendFailure::Step;
  // A missing file is made whole with its header under a temporary name and moved into place without
  // replacing: when another writer's file got there first, the move fails and the row goes into theirs. So the
  // header is written once, by the writer that created the file.
  for (int attempt = 0; attempt < 4; ++attempt) {
    Handle log = open_file(file, FILE_APPEND_DATA, OPEN_EXISTING);
    if (log) {
      if (auto error = write_all(log.get(), row)) return LogAppendFailure{Step::kRow, error};
      if (auto error = close(log)) return LogAppendFailure{Step::kRow, error};
      return std::nullopt;
    }
    // Only a missing file leads to its creation; a missing folder gives another code and is
    // reported as a failure to open.
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) return LogAppendFailure{Step::kOpen, last_error_code()};

    // Process id and tick count keep writers' temporary names apart, and CREATE_NEW fails on a
    // clash instead of sharing the file.
    const std::filesystem::path temporary =
        folder / (L".new-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(::GetTickCount64()));
    Handle created = open_file(temporary, GENERIC_WRITE, CREATE_NEW);
    if (!created) return LogAppendFailure{Step::kOpen, last_error_code()};
    std::error_code error = write_all(created.get(), header);
    if (const auto closed = close(created); !error) error = closed;
    if (error) {
      ::DeleteFileW(temporary.c_str());
      return LogAppendFailure{Step::kHeader, error};
    }
    // The row is not written yet: the next pass opens the file now in place and appends it, so the
    // first row of a new log takes two passes.
    if (::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH)) continue;
    const auto moved = last_error_code();
    ::DeleteFileW(temporary.c_str());
    if (moved.value() != ERROR_ALREADY_EXISTS && moved.value() != ERROR_FILE_EXISTS) {
      return LogAppendFailure{Step::kOpen, moved};
    }
  }
  // Reached when four passes ended without the row being appended, for example because the file
  // was removed after each move.
  return LogAppendFailure{Step::kOpen, std::make_error_code(std::errc::file_exists)};
}

// --- durable_file.h

Result<void> ensure_private_folder_and_parent(const std::filesystem::path& folder) {
  // Missing ancestors are created plainly; only the last folder goes through the link and type
  // checks.
  const auto profile = folder.parent_path();
  std::error_code error;
  std::filesystem::create_directories(profile, error);
  if (error) return failure("cannot create the folder " + shown(profile) + ": " + error.message());
  return ensure_private_folder(folder, current_user_id());
}

Result<void> replace_file_durably(const std::filesystem::path& target, const std::filesystem::path& temporary,
                                  std::string_view bytes) {
  // Deleting first removes a link at the temporary name itself, never what it points to.
  ::DeleteFileW(temporary.c_str());
  // CREATE_NEW fails if the name is still taken after the delete, so an existing file is never
  // written into.
  Handle file = open_file(temporary, GENERIC_WRITE, CREATE_NEW);
  if (!file) return failure("cannot create " + shown(temporary) + ": " + win32::describe_last_error());
  std::error_code error = write_all(file.get(), bytes);
  // The data must reach the disk before the rename, or a crash could leave the target name on
  // incomplete contents. Until the move, the old target stays untouched.
  if (!error && !::FlushFileBuffers(file.get())) error = last_error_code();
  if (const auto closed = close(file); !error) error = closed;
  if (error) {
    ::DeleteFileW(temporary.c_str());
    return failure("cannot write " + shown(temporary) + ": " + error.message());
  }
  // Write-through: the call returns once the rename is on the disk.
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    // The message is built before the temporary file is deleted, since that call may change the
    // last error.
    const std::string text = "cannot replace " + shown(target) + ": " + win32::describe_last_error();
    ::DeleteFileW(temporary.c_str());
    return failure(text);
  }
  return {};
}

Result<std::optional<std::string>> read_whole_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Handle file = open_file(path, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
  if (!file) {
    const DWORD code = ::GetLastError();
    // A missing file or folder is a success without a value, distinct from an empty file, which
    // gives an empty string.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return std::optional<std::string>();
    return failure("cannot open " + shown(path) + ": " + win32::describe(code));
  }
  if (is_reparse_point(file.get())) return failure("cannot open " + shown(path) + ": it is a link");
  std::string text;
  char buffer[65536];
  // The limit ends the reading but is no error, and the result may exceed it by up to one buffer.
  // With max_bytes 100 and a file of 70000 bytes, one read brings 65536 bytes and the loop stops;
  // a size above max_bytes tells the caller that the limit was passed.
  while (text.size() <= max_bytes) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) {
      return failure("cannot read " + shown(path) + ": " + win32::describe_last_error());
    }
    if (n == 0) break;
    text.append(buffer, n);
  }
  return std::optional<std::string>(std::move(text));
}

// --- ip_address.h

bool is_loopback_ip_literal(const std::string& host) {
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    static const in6_addr loop = IN6ADDR_LOOPBACK_INIT;
    return std::memcmp(&v6, &loop, sizeof v6) == 0;
  }
  return false;
}

}  // namespace zk
