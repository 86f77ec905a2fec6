// The Windows printer path: PowerShell with Get-Printer for the listing and the spooler's
// winspool.Drv functions for raw jobs. Only the process launch is Windows-only; everything it
// needs is built here and runs on every platform.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/printing/printer_access.h"

namespace zk {

inline constexpr const char* kPowerShellProgram = "powershell";
inline constexpr std::uint32_t kCreateNoWindow = 0x08000000;
inline constexpr const char* kListPrintersCommand =
    "Get-Printer | Select-Object -ExpandProperty Name | ConvertTo-Json -Compress";

// "-NoProfile", "-NonInteractive", "-Command", then the command or script text.
std::vector<std::string> powershell_arguments(std::string command_text);

// The command line for CreateProcess: the program and its arguments quoted by the standard
// Windows rules, so that each argument reaches the child intact.
std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments);

// A PowerShell single-quoted string literal: every single quote (PowerShell also takes the
// typographic ones U+2018..U+201B as single quotes) is doubled, so nothing in it is interpreted.
std::string powershell_single_quoted(std::string_view text);

// The script that reads the job file and writes it to the printer as one raw spooler document
// named "ZaykoraJob". Begins with an empty line; lines end with a line feed.
std::string raw_print_script(std::string_view printer_name, std::string_view job_file_path);

// The listing's standard output: a JSON array of names (several printers), a bare JSON string
// (one printer) or nothing (none). Other text becomes one name with its outer quotes stripped.
Result<std::vector<std::string>> parse_printer_listing(std::string_view standard_output);

// The error of a job whose PowerShell ended with a non-zero exit code.
std::string print_job_failure_text(std::string_view standard_error);

// What the Windows launcher reports about one PowerShell run (CREATE_NO_WINDOW, empty standard
// input, both outputs captured, waited for).
struct PowerShellRun {
  bool started = false;
  std::string start_error;  // the system's description when !started
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// The arguments of the job run: the script for this printer and job file (a path that is not
// valid Unicode has U+FFFD in place of the bad parts).
std::vector<std::string> raw_job_arguments(std::string_view printer_name, std::string_view job_file_path_bytes);

// list_local_printers from the listing run: "Failed to run PowerShell: " when it could not start;
// exit code and standard error are not examined.
Result<std::vector<std::string>> printer_listing_from_run(const PowerShellRun& run);

// send_raw_job's answer from the job run: "PowerShell exec failed: " when it could not start,
// "Print job failed: " and the standard error on a non-zero exit code, else success (nothing).
Result<void> raw_job_outcome(const PowerShellRun& run);

}  // namespace zk
