/*
 * Builds the texts a PowerShell launch needs and interprets what a finished run reports; no
 * process is started here. For a job, the printer name and file path become quoted literals in a
 * script, and the script becomes the last argument of a PowerShell call. Two layers of quoting are
 * involved, PowerShell's inside the script and the Windows command line's around it, and neither
 * can stand in for the other. After the run, a PowerShellRun is turned into a list of names, a
 * success or an error text.
 */
#include "host/printing/powershell_printing.h"

#include <nlohmann/json.hpp>

#include "host/order/order_reader.h"
#include "host/text/unicode_text.h"

namespace zk {
namespace {

// C# source that the print script compiles to reach the spooler's C functions. The entry points
// ending in A take ANSI strings, which the marshalling attributes must match, and the fields of
// DOCINFOA must keep this order because the native structure is read by position.
constexpr std::string_view kRawPrinterTypes =
    "using System;\n"
    "using System.Runtime.InteropServices;\n"
    "public class RawPrinter {\n"
    "    [DllImport(\"winspool.Drv\", EntryPoint = \"OpenPrinterA\", CharSet = CharSet.Ansi, ExactSpelling = true, "
    "SetLastError = true)]\n"
    "    public static extern bool OpenPrinter(string szPrinter, out IntPtr hPrinter, IntPtr pd);\n"
    "    [DllImport(\"winspool.Drv\", EntryPoint = \"ClosePrinter\", SetLastError = true)]\n"
    "    public static extern bool ClosePrinter(IntPtr hPrinter);\n"
    "    [DllImport(\"winspool.Drv\", EntryPoint = \"StartDocPrinterA\", CharSet = CharSet.Ansi, ExactSpelling = true, "
    "SetLastError = true)]\n"
    "    public static extern int StartDocPrinter(IntPtr hPrinter, int level, [In, MarshalAs(UnmanagedType.LPStruct)] "
    "DOCINFOA di);\n"
    "    [DllImport(\"winspool.Drv\", EntryPoint = \"EndDocPrinter\", SetLastError = true)]\n"
    "    public static extern bool EndDocPrinter(IntPtr hPrinter);\n"
    "    [DllImport(\"winspool.Drv\", EntryPoint = \"StartPagePrinter\", SetLastError = true)]\n"
    "    public static extern bool StartPagePrinter(IntPtr hPrinter);\n"
    "    [DllImport(\"winspool.Drv\", EntryPoint = \"EndPagePrinter\", SetLastError = true)]\n"
    "    public static extern bool EndPagePrinter(IntPtr hPrinter);\n"
    "    [DllImport(\"winspool.Drv\", EntryPoint = \"WritePrinter\", SetLastError = true)]\n"
    "    public static extern bool WritePrinter(IntPtr hPrinter, IntPtr pBytes, int dwCount, out int dwWritten);\n"
    "}\n"
    "[StructLayout(LayoutKind.Sequential, CharSet = CharSet.Ansi)]\n"
    "public class DOCINFOA {\n"
    "    [MarshalAs(UnmanagedType.LPStr)] public string pDocName;\n"
    "    [MarshalAs(UnmanagedType.LPStr)] public string pOutputFile;\n"
    "    [MarshalAs(UnmanagedType.LPStr)] public string pDataType;\n"
    "}\n";

// An empty argument needs quotes too, or it would vanish from the command line and shift the ones
// after it.
bool needs_quotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(" \t\n\v\"") != std::string_view::npos;
}

// Quotes one argument so that CommandLineToArgvW and the C runtime read it back unchanged:
// backslashes are literal except before a double quote, where they must be doubled.
void append_quoted(std::string& line, std::string_view argument, bool force) {
  if (!force && !needs_quotes(argument)) {
    line.append(argument);
    return;
  }
  line.push_back('"');
  // Backslashes are counted, not written, until the next character shows what they mean. Before a
  // double quote, n of them become 2n + 1, the last one escaping the quote: a\"b is written
  // a\\\"b. Before any other character they are written as they came.
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      line.append(backslashes * 2 + 1, '\\');
    } else {
      line.append(backslashes, '\\');
    }
    backslashes = 0;
    line.push_back(c);
  }
  line.append(backslashes * 2, '\\');
  line.push_back('"');
}

std::string strip_outer_double_quotes(std::string_view text) {
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return std::string(text);
}

}  // namespace

// -Command takes everything after it as script text, so it must stay the last switch.
// -NonInteractive makes a prompt fail instead of waiting for an answer.
std::vector<std::string> powershell_arguments(std::string command_text) {
  return {"-NoProfile", "-NonInteractive", "-Command", std::move(command_text)};
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& arguments) {
  std::string line;
  // The program is always quoted so that a path with spaces cannot be read as several words.
  append_quoted(line, program, true);
  for (const std::string& argument : arguments) {
    line.push_back(' ');
    append_quoted(line, argument, false);
  }
  return line;
}

// Compares bytes, so the text must be UTF-8. At each position a matching quote is copied twice and
// skipped whole; any other byte is copied once. Bob's becomes 'Bob''s'.
std::string powershell_single_quoted(std::string_view text) {
  static constexpr std::string_view kSingleQuotes[] = {"'", "\u2018", "\u2019", "\u201A", "\u201B"};
  std::string literal = "'";
  for (std::size_t i = 0; i < text.size();) {
    bool doubled = false;
    for (std::string_view quote : kSingleQuotes) {
      if (text.substr(i, quote.size()) == quote) {
        literal.append(quote).append(quote);
        i += quote.size();
        doubled = true;
        break;
      }
    }
    if (!doubled) literal.push_back(text[i++]);
  }
  literal.push_back('\'');
  return literal;
}

// The script follows the spooler's nesting: open the printer, start a document, start a page,
// write, then end the three in reverse order. Both parameters enter only as single-quoted
// literals, so a $ in a printer name stays plain text.
std::string raw_print_script(std::string_view printer_name, std::string_view job_file_path) {
  std::string s = "\n";
  s += "$printerName = " + powershell_single_quoted(printer_name) + "\n";
  s += "$bytes = [System.IO.File]::ReadAllBytes(" + powershell_single_quoted(job_file_path) + ")\n";
  // A single-quoted here-string keeps the C# text literal, double quotes included. Nothing may
  // follow the opening mark on its line and the closing mark must start a line, so the C# text has
  // to end with a line feed.
  s += "Add-Type -TypeDefinition @'\n";
  s += kRawPrinterTypes;
  s += "'@\n";
  s += "$hPrinter = [IntPtr]::Zero\n";
  s += "[RawPrinter]::OpenPrinter($printerName, [ref]$hPrinter, [IntPtr]::Zero) | Out-Null\n";
  s += "$di = New-Object DOCINFOA\n";
  s += "$di.pDocName = \"ZaykoraJob\"\n";
  // The RAW type makes the spooler pass the bytes on without rendering them, so the ticket's
  // ESC/POS commands reach the printer as commands.
  s += "$di.pDataType = \"RAW\"\n";
  s += "[RawPrinter]::StartDocPrinter($hPrinter, 1, $di) | Out-Null\n";
  s += "[RawPrinter]::StartPagePrinter($hPrinter) | Out-Null\n";
  // WritePrinter wants an unmanaged pointer, so the managed array is copied into a global heap
  // block, which must not be freed until the write has returned.
  s += "$ptr = [System.Runtime.InteropServices.Marshal]::AllocHGlobal($bytes.Length)\n";
  s += "[System.Runtime.InteropServices.Marshal]::Copy($bytes, 0, $ptr, $bytes.Length)\n";
  s += "$written = 0\n";
  s += "[RawPrinter]::WritePrinter($hPrinter, $ptr, $bytes.Length, [ref]$written) | Out-Null\n";
  s += "[System.Runtime.InteropServices.Marshal]::FreeHGlobal($ptr)\n";
  s += "[RawPrinter]::EndPagePrinter($hPrinter) | Out-Null\n";
  s += "[RawPrinter]::EndDocPrinter($hPrinter) | Out-Null\n";
  s += "[RawPrinter]::ClosePrinter($hPrinter) | Out-Null\n";
  return s;
}

Result<std::vector<std::string>> parse_printer_listing(std::string_view standard_output) {
  // Bytes that are not UTF-8 are replaced before parsing, because the JSON parser would reject the
  // whole listing over one of them.
  const std::string text = trim_unicode_white_space(utf8_lossy(standard_output));
  if (text.empty()) return std::vector<std::string>{};
  // A leading bracket commits the text to being an array: broken JSON or an element that is not a
  // string is an error, with no fallback to a single name.
  if (text.front() == '[') {
    try {
      return nlohmann::json::parse(text).get<std::vector<std::string>>();
    } catch (const nlohmann::json::exception& e) {
      return failure("JSON parse error: " + json_error_description(e));
    }
  }
  try {
    const nlohmann::json value = nlohmann::json::parse(text);
    // Valid JSON of another type falls through as well, so the output 42 becomes a printer named
    // "42".
    if (value.is_string()) return std::vector<std::string>{value.get<std::string>()};
  } catch (const nlohmann::json::exception&) {
    // Not JSON: taken as one name below.
  }
  return std::vector<std::string>{strip_outer_double_quotes(text)};
}

std::string print_job_failure_text(std::string_view standard_error) {
  return "Print job failed: " + utf8_lossy(standard_error);
}

std::vector<std::string> raw_job_arguments(std::string_view printer_name, std::string_view job_file_path_bytes) {
  return powershell_arguments(raw_print_script(printer_name, utf8_lossy(job_file_path_bytes)));
}

Result<std::vector<std::string>> printer_listing_from_run(const PowerShellRun& run) {
  if (!run.started) return failure("Failed to run PowerShell: " + run.start_error);
  return parse_printer_listing(run.standard_output);
}

Result<void> raw_job_outcome(const PowerShellRun& run) {
  // Tested before the exit code, which keeps its default of 0 in a run that never started and
  // would read as success.
  if (!run.started) return failure("PowerShell exec failed: " + run.start_error);
  if (run.exit_code != 0) return failure(print_job_failure_text(run.standard_error));
  return {};
}

}  // namespace zk
