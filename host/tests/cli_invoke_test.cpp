// `zaykora invoke`: exit status, standard output and standard error for one command.
#include <gtest/gtest.h>

#include <sstream>

#include "host/cli_invoke.h"

namespace zk {
namespace {

using nlohmann::json;

// What one call leaves behind. The two streams are kept apart so that a test can tell a result
// from an error text.
struct CliResult {
  int status;
  std::string out;
  std::string err;
};

// Runs the command in this process with string streams in place of the real ones. The handlers are
// taken by value, so a test can pass the same set many times although each copy is moved on.
CliResult run(const std::vector<std::string>& args, CommandHandlers handlers = {}) {
  std::ostringstream out, err;
  int status = run_cli_invoke(args, std::move(handlers), out, err);
  return {status, out.str(), err.str()};
}

// The cases fix the three exit statuses: 0 for a result, 1 for a command that is refused or fails,
// 2 for a wrong number of arguments.
TEST(CliInvoke, PrintsTheResultOrTheErrorText) {
  CommandHandlers handlers;
  handlers.list_local_printers = [] { return CommandResult(json::array({"Counter"})); };
  handlers.print_kot_local = [](const PrintJobArgs&) { return failure("Print job failed: offline"); };
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  };
  // Results are printed as JSON, so a string keeps its quotes. The save_csv_file case has no
  // handler set and still reports the missing key, so arguments are checked before the handler is
  // needed.
  const std::vector<Case> cases = {
      {{"get_app_version"}, 0, "\"0.2.9004\"\n", ""},
      {{"get_app_version", "{}"}, 0, "\"0.2.9004\"\n", ""},
      {{"list_local_printers"}, 0, "[\"Counter\"]\n", ""},
      {{"NoSuch", "{}"}, 1, "", "Command NoSuch not found\n"},
      {{"save_csv_file", R"({"content":"x"})"},
       1,
       "",
       "invalid args `defaultName` for command `save_csv_file`: command save_csv_file missing required key "
       "defaultName\n"},
      {{"print_kot_local", R"({"args":{"printer_name":"P","order_json":"{}"}})"}, 1, "", "Print job failed: offline\n"},
      {{"select_directory"}, 1, "", "select_directory is not available in this build\n"},
      {{"get_app_version", "{not json"}, 1, "", ""},  // error text checked below
      {{}, 2, "", "usage: zaykora invoke COMMAND [JSON-ARGS]\n"},
      {{"a", "{}", "extra"}, 2, "", "usage: zaykora invoke COMMAND [JSON-ARGS]\n"},
  };
  for (const auto& c : cases) {
    // The case without arguments has no first element to name it by.
    SCOPED_TRACE(c.args.empty() ? "<none>" : c.args[0]);
    auto result = run(c.args, handlers);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.out, c.out);
    // An empty expected text means that standard error is not compared in the loop.
    if (!c.err.empty()) {
      EXPECT_EQ(result.err, c.err);
    }
  }
  // Only the opening is compared, because the rest is the JSON parser's own wording.
  EXPECT_TRUE(run({"get_app_version", "{not json"}).err.starts_with("invalid JSON arguments: "));
  // A number beyond the range of a double is refused like any other bad text.
  EXPECT_EQ(run({"get_app_version", R"({"n":5e55555555})"}).err,
            "invalid JSON arguments: [json.exception.out_of_range.406] number overflow parsing '5e55555555'\n");
}

TEST(CliInvoke, DeeplyNestedArgumentsAreRefusedBeforeTheyAreRead) {
  CommandHandlers handlers;
  // This handler would succeed if it were reached, so the error can only come from the check on
  // the arguments.
  handlers.save_csv_file = [](const std::string&, const std::string&) { return CommandResult(true); };
  constexpr std::size_t kDepth = 1000000;
  const std::string deep = R"({"content":)" + std::string(kDepth, '[') + std::string(kDepth, ']') + "}";
  const auto result = run({"save_csv_file", deep}, handlers);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  // The opening object is level 1 and takes 11 bytes with its key, so the 64th bracket is level
  // 65, at byte 11 + 64 = 75.
  EXPECT_EQ(result.err, "invalid JSON arguments: the JSON text nests deeper than 64 levels (at byte 75)\n");
}

// Events go to standard error and the result alone to standard output, so a script can read
// standard output as one JSON value.
TEST(CliInvoke, UpdateCommandsPrintTheirEventsAsJsonLinesOnStandardError) {
  CommandHandlers handlers;
  handlers.check_for_updates = [](const EventEmitter& emit) {
    // A null total must appear as null in the line, not be dropped.
    emit("update-progress", json{{"downloaded", 0}, {"total", nullptr}, {"percent", 0.0}});
    emit("update-progress", json{{"downloaded", 300}, {"total", 300}, {"percent", 100.0}});
    return CommandResult(true);
  };
  handlers.check_update_available = [](const EventEmitter&) {
    return CommandResult(json{{"version", "0.3.0"}, {"notes", "Faster bills"}});
  };
  auto result = run({"check_for_updates"}, handlers);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "true\n");
  EXPECT_EQ(result.err,
            "{\"event\":\"update-progress\",\"payload\":{\"downloaded\":0,\"total\":null,\"percent\":0.0}}\n"
            "{\"event\":\"update-progress\",\"payload\":{\"downloaded\":300,\"total\":300,\"percent\":100.0}}\n");
  result = run({"check_update_available"}, handlers);
  EXPECT_EQ(result.out, "{\"version\":\"0.3.0\",\"notes\":\"Faster bills\"}\n");
}

}  // namespace
}  // namespace zk
