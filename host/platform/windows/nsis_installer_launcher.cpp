/*
 * Writes a setup program to a new temporary file, starts it silently and ends the current process
 * with exit code 0, so install returns only on failure. The command line is built with
 * quote_argument, which undoes in advance the splitting done by the started program. It carries
 * the update's switches first and this program's own arguments last.
 */
#include "host/platform/windows/nsis_installer_launcher.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "host/io/private_folder.h"
#include "host/io/utf8_path.h"
#include "host/platform/windows/win32_text.h"

namespace zk {

std::vector<std::string> windows_program_arguments() {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; words && i < count; ++i) args.push_back(win32::utf8(words[i]));
  if (words) ::LocalFree(words);
  return args;
}

std::wstring quote_argument(const std::wstring& argument) {
  // An empty argument must become a pair of quotes, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  // Length of the current backslash run, held back because its form depends on what follows. In
  // a\"b the run of 1 before the quote gives 1 * 2 + 1 = 3 backslashes; before an ordinary
  // character it is copied as it is.
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, L'\\');  // before the closing quote
  quoted.push_back(L'"');
  return quoted;
}

NsisInstallerLauncher::NsisInstallerLauncher(std::filesystem::path temp_dir, std::vector<std::string> own_arguments)
    : temp_dir_(std::move(temp_dir)), own_arguments_(std::move(own_arguments)) {
  if (temp_dir_.empty()) {
    const char* temp = user_temporary_folder();
    temp_dir_ = temp ? path_from_utf8(temp) : std::filesystem::path(L".");
  }
}

Result<void> NsisInstallerLauncher::install(std::string_view package, const std::vector<std::string>& installer_args) {
  // A name of this run's own, created new: nothing already at a name can be run in the package's place.
  const std::filesystem::path file = temp_dir_ / (L"zaykora-setup-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                                  std::to_wstring(::GetTickCount64()) + L".exe");
  win32::Handle out(::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!out)
    return failure("cannot write the installer " + win32::utf8(file.native()) + ": " + win32::describe_last_error());
  std::string_view rest = package;
  while (!rest.empty()) {
    DWORD written = 0;
    // WriteFile takes a 32-bit length, so one call gets at most 1 GiB; the loop also carries on
    // after a partial write.
    const DWORD chunk = rest.size() > 0x40000000u ? 0x40000000u : static_cast<DWORD>(rest.size());
    if (!::WriteFile(out.get(), rest.data(), chunk, &written, nullptr) || written == 0) {
      // The error text is taken first because closing and deleting the file can change the last
      // error.
      const std::string text = win32::describe_last_error();
      out.reset();
      ::DeleteFileW(file.c_str());
      return failure("cannot write the installer " + win32::utf8(file.native()) + ": " + text);
    }
    rest.remove_prefix(written);
  }
  // The handle was opened without sharing, so it must be closed before CreateProcessW can open the
  // file.
  out.reset();

  // Silent: the setup program asks nothing and shows nothing.
  std::wstring command = quote_argument(file.native()) + L" /S";
  for (const auto& arg : installer_args) command += L" " + quote_argument(win32::wide(arg));
  for (const auto& arg : own_arguments_) command += L" " + quote_argument(win32::wide(arg));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessW(file.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    const std::string text = win32::describe_last_error();
    ::DeleteFileW(file.c_str());
    return failure("cannot start the installer: " + text);
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  // The installer replaces this program: end at once, without running the other threads' cleanup.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace zk
