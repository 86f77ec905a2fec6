// The Windows printer path's pure parts: PowerShell command line, job script and listing parser.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "host/printing/powershell_printing.h"

namespace zk {
namespace {

// Splits a command line the way CommandLineToArgvW and the C runtime do (after the program).
std::vector<std::string> split_windows_arguments(std::string_view line) {
  // Works as the reverse of windows_command_line(): splitting the line it built must give back the
  // same arguments.
  std::vector<std::string> args;
  std::size_t i = 0;
  // The program name: quotes delimit, backslashes are literal.
  if (i < line.size() && line[i] == '"') {
    // Continues just past the closing quote; a backslash in the program's path does not escape it.
    i = line.find('"', 1) + 1;
  } else {
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
  }
  // Each round skips blanks and reads one argument, and the loop ends when only blanks or nothing
  // remain.
  while (true) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      std::size_t backslashes = 0;
      while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
      if (i < line.size() && line[i] == '"') {
        // Before a quote, each pair of backslashes stands for one. An odd one left over makes the
        // quote literal: three backslashes and a quote give one backslash and a quote.
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          arg.push_back('"');
        } else if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          // Inside quotes, a doubled quote gives one literal quote and the quoted part goes on.
          // The first is skipped here, the second by the shared step below.
          arg.push_back('"');
          ++i;
        } else {
          quoted = !quoted;
        }
        ++i;
        continue;
      }
      // Backslashes not followed by a quote are literal, as in \\server\share. They are added
      // before the end check so that an argument ending in a backslash keeps it.
      arg.append(backslashes, '\\');
      if (i >= line.size() || (!quoted && (line[i] == ' ' || line[i] == '\t'))) break;
      arg.push_back(line[i++]);
    }
    // Also reached with an empty arg, so a pair of quotes standing alone counts as an empty
    // argument.
    args.push_back(arg);
  }
  return args;
}

std::string fixture(const std::string& name) {
  // Binary mode keeps the line endings as stored. A file that cannot be opened gives an empty
  // string, so the comparison fails instead of throwing.
  std::ifstream in(std::string(ZK_SOURCE_DIR) + "/host/tests/fixtures/printing/" + name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(PowerShellPrintingTest, ArgumentsReachPowerShellIntact) {
  // The printer name has quotes and a trailing backslash and the path has an apostrophe, so the
  // script mixes the quoting rules of PowerShell with those of the command line.
  const std::string script =
      raw_print_script("Kitchen \"Main\" \\\\srv\\", "C:\\Users\\O'Brien\\AppData\\Local\\Temp\\zk_escpos_job.bin");
  const std::vector<std::vector<std::string>> argument_lists = {
      powershell_arguments(kListPrintersCommand),
      powershell_arguments(script),
      {"", "a b", "tab\there", "ends\\", "ends with space\\", "\\\\server\\share", "q\"uote", "\\\"", "x\\\\\"y", "ok"},
  };
  for (const auto& arguments : argument_lists) {
    const std::string line = windows_command_line(kPowerShellProgram, arguments);
    EXPECT_EQ(line.rfind("\"powershell\" ", 0), 0u) << line;
    EXPECT_EQ(split_windows_arguments(line), arguments) << line;
  }
  EXPECT_EQ(powershell_arguments("X"), (std::vector<std::string>{"-NoProfile", "-NonInteractive", "-Command", "X"}));
  // Arguments without blanks or quotes stay bare, while the command is quoted because of its
  // spaces. The program name is quoted even though it has none.
  EXPECT_EQ(windows_command_line("powershell", powershell_arguments(kListPrintersCommand)),
            "\"powershell\" -NoProfile -NonInteractive -Command "
            "\"Get-Printer | Select-Object -ExpandProperty Name | ConvertTo-Json -Compress\"");
  // Must equal CREATE_NO_WINDOW of the Windows API, which starts a console program without a
  // console window.
  EXPECT_EQ(kCreateNoWindow, 0x08000000u);
}

TEST(PowerShellPrintingTest, SingleQuotedLiteralsLeaveNothingToInterpret) {
  // Each quote character is doubled with itself, so a typographic one is followed by the same
  // typographic one. Dollar signs, backticks and double quotes pass unchanged, since PowerShell
  // expands nothing inside single quotes.
  struct Case {
    const char* text;
    const char* literal;
  } cases[] = {
      {"Kitchen", "'Kitchen'"},
      {"", "''"},
      {"O'Brien's", "'O''Brien''s'"},
      {"$env:USERNAME \"x\" `n $(calc)", "'$env:USERNAME \"x\" `n $(calc)'"},
      // PowerShell ends a single-quoted string at typographic single quotes too
      {"a\u2019; calc; \u2018b", "'a\u2019\u2019; calc; \u2018\u2018b'"},
      {"\u201A\u201B", "'\u201A\u201A\u201B\u201B'"},
  };
  for (const Case& c : cases) EXPECT_EQ(powershell_single_quoted(c.text), c.literal) << c.text;
}

TEST(PowerShellPrintingTest, JobScriptIsExact) {
  const std::string script =
      raw_print_script("Bar $1 O'Neil \"EPSON\"", "C:\\Users\\D'Souza\\AppData\\Local\\Temp\\zk_escpos_job.bin");
  // A change to the script must be made in the fixture too, which has to be stored with plain line
  // feeds and a leading empty line.
  EXPECT_EQ(script, fixture("raw_print_script.ps1"));
  EXPECT_EQ(script.front(), '\n');
  EXPECT_EQ(script.find('\r'), std::string::npos);
}

TEST(PowerShellPrintingTest, ListingOutputShapes) {
  // Text that is not a JSON array or string is still taken as one printer name, after blanks and
  // outer quotes are stripped; this is how 42 and the unterminated string become names. Empty or
  // blank output means no printers.
  struct Case {
    std::string output;
    std::vector<std::string> names;
  } cases[] = {
      {"[\"EPSON TM-T82\",\"Microsoft Print to PDF\"]\r\n", {"EPSON TM-T82", "Microsoft Print to PDF"}},
      {"  \"Kitchen \\\"Hot\\\" Line\"\r\n", {"Kitchen \"Hot\" Line"}},  // one printer: a bare JSON string
      {"", {}},
      {"\r\n  \t", {}},
      {"\"unterminated", {"unterminated"}},
      {"\"\"Quoted twice\"\"", {"Quoted twice"}},
      {"Plain Name", {"Plain Name"}},
      {"42", {"42"}},
      {"\"Caf\xE9\"", {"Caf\xEF\xBF\xBD"}},  // invalid UTF-8 replaced before parsing
      {"[]", {}},
  };
  for (const Case& c : cases) {
    const auto listing = parse_printer_listing(c.output);
    EXPECT_TRUE(listing.ok()) << c.output << ": " << listing.error();
    EXPECT_EQ(listing.value(), c.names) << c.output;
  }
  // These start with a bracket, so they are refused rather than taken as a name. A single entry
  // that is not a string fails the whole list.
  for (const char* bad : {"[\"A\",", "[\"A\", 3]", "[null]", "[\"A\"] trailing"}) {
    const auto listing = parse_printer_listing(bad);
    EXPECT_FALSE(listing.ok()) << bad;
    EXPECT_EQ(listing.error().rfind("JSON parse error: ", 0), 0u) << listing.error();
    // Some detail must follow the prefix, but its wording is left open.
    EXPECT_GT(listing.error().size(), std::string("JSON parse error: ").size());
  }
}

TEST(PowerShellPrintingTest, FailedJobReportsTheWholeStandardErrorUntrimmed) {
  EXPECT_EQ(print_job_failure_text("Add-Type : error\r\n"), "Print job failed: Add-Type : error\r\n");
  // 0xFF cannot occur in UTF-8 and becomes U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(print_job_failure_text("bad \xFF"), "Print job failed: bad \xEF\xBF\xBD");
}

TEST(PowerShellPrintingTest, RunOutcomes) {
  // The members are, in order: whether it started, the start error, the exit code, standard output
  // and standard error.
  PowerShellRun not_started{false, "The system cannot find the file specified.", 0, "", ""};
  EXPECT_EQ(printer_listing_from_run(not_started).error(),
            "Failed to run PowerShell: The system cannot find the file specified.");
  EXPECT_EQ(raw_job_outcome(not_started).error(), "PowerShell exec failed: The system cannot find the file specified.");

  // A listing run that failed but printed names still answers the names; one with no output, none.
  PowerShellRun listing{true, "", 1, "\"Kitchen\"\r\n", "Get-Printer : access denied"};
  EXPECT_EQ(printer_listing_from_run(listing).value(), std::vector<std::string>{"Kitchen"});
  // The exit code is still 1, so this shows that neither it nor the standard error text makes a
  // listing fail.
  listing.standard_output.clear();
  EXPECT_TRUE(printer_listing_from_run(listing).ok());
  EXPECT_TRUE(printer_listing_from_run(listing).value().empty());

  // A job fails only on a non-zero exit code, whatever it printed.
  EXPECT_TRUE(raw_job_outcome({true, "", 0, "noise", "warning"}).ok());
  EXPECT_EQ(raw_job_outcome({true, "", 1, "", "Exception calling \"ReadAllBytes\"\r\n"}).error(),
            "Print job failed: Exception calling \"ReadAllBytes\"\r\n");

  const std::vector<std::string> args = raw_job_arguments("Bar", "C:\\Temp\\caf\xE9\\zk_escpos_job.bin");
  // ASSERT stops the test here, because the next lines would index past the end of a shorter list.
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[2], "-Command");
  EXPECT_NE(args[3].find("ReadAllBytes('C:\\Temp\\caf\xEF\xBF\xBD\\zk_escpos_job.bin')"), std::string::npos);
}

}  // namespace
}  // namespace zk
