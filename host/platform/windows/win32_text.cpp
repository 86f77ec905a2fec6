/*
 * Converts text between UTF-8 and UTF-16 and turns system error codes into messages and
 * std::error_code values. Each conversion asks the system for the size first and then fills a
 * string of that size. Messages come from describe(), which the error category also uses. The two
 * functions that read GetLastError() must be called right after the failed call, before another
 * system call replaces the thread's value.
 */
#include "host/platform/windows/win32_text.h"

#include <string>

namespace zk::win32 {
namespace {

// The system's messages come from FormatMessageW, so that they are right in every language.
class SystemErrorCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "windows"; }
  std::string message(int code) const override { return describe(static_cast<DWORD>(code)); }
  // Lets callers compare with std::errc whichever of the paired system codes was raised. Other
  // codes stay in this category.
  std::error_condition default_error_condition(int code) const noexcept override {
    switch (code) {
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS:
        return std::errc::file_exists;
      case ERROR_FILE_NOT_FOUND:
      case ERROR_PATH_NOT_FOUND:
        return std::errc::no_such_file_or_directory;
      case ERROR_ACCESS_DENIED:
        return std::errc::permission_denied;
      default:
        return std::error_condition(code, *this);
    }
  }
};

}  // namespace

std::wstring wide(std::string_view text) {
  // The system call rejects a length of 0, so empty text is answered here.
  if (text.empty()) return {};
  // With an explicit length no terminator is counted: the two bytes of "é" give a size of 1.
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::string describe(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer) {
    text = utf8(std::wstring_view(buffer, length));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  }
  if (buffer) ::LocalFree(buffer);
  // A code without a system message still gets a text, so the result is never empty.
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

std::string describe_last_error() { return describe(::GetLastError()); }

std::error_code last_error_code() {
  // One static instance, because an error_code keeps only a pointer to its category and categories
  // compare by address.
  static const SystemErrorCategory category;
  return std::error_code(static_cast<int>(::GetLastError()), category);
}

}  // namespace zk::win32
