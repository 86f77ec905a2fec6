// The command dispatcher: names, argument decoding, error texts, result encoding, threads and
// the one-answer-per-invocation rule.
#include <gtest/gtest.h>
#include <algorithm>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "host/dispatcher.h"
#include "host/task_pool.h"

namespace zk {
namespace {

using nlohmann::json;

// Handlers that record what they were given and answer fixed results.
struct Recorder {
  // Empty until a print handler runs, so a test can tell a rejected invocation from one that
  // reached its handler.
  std::optional<PrintJobArgs> print_args;
  std::optional<DayEndReportArgs> report_args;
  // Holds the two strings in the handler's parameter order, whatever order the JSON keys came in.
  std::vector<std::string> texts;

  // The lambdas capture this, so the Recorder has to outlive every copy of the handlers, including
  // the one inside a Dispatcher.
  CommandHandlers handlers() {
    CommandHandlers h;
    h.print_kot_local = [this](const PrintJobArgs& a) {
      print_args = a;
      return CommandResult("KOT sent to printer!");
    };
    // Records its arguments before failing, so print_args is set although the reply is not ok.
    // That separates a failure inside the handler from a failure to decode.
    h.print_bill_local = [this](const PrintJobArgs& a) {
      print_args = a;
      return failure("Print job failed: printer offline");
    };
    // A null result is still a success and has to come back as the JSON text null.
    h.print_day_end_report = [this](const DayEndReportArgs& a) {
      report_args = a;
      return CommandResult(nullptr);
    };
    h.list_local_printers = [] { return CommandResult(json::array({"Counter", "Kitchen"})); };
    // Only returns a fixed path and touches no disk; the arguments are kept for comparison.
    h.save_order_locally = [this](const std::string& order, const std::string& dir) {
      texts = {order, dir};
      return CommandResult("/tmp/LocalOrders/2024-01_Orders.csv");
    };
    h.save_csv_file = [this](const std::string& content, const std::string& name) {
      texts = {content, name};
      return CommandResult(true);
    };
    h.select_directory = [] { return CommandResult(nullptr); };
    // nlohmann::json sorts object keys, so this value holds notes before version. The expected
    // reply has version first, which shows that the encoder sets the order itself.
    h.check_update_available = [](const EventEmitter&) {
      return CommandResult(json{{"version", "0.3.0"}, {"notes", nullptr}});
    };
    // Emits two events before its result. invoke_inline() passes no event sink, so the table row
    // for this command also checks that emitting without one does no harm.
    h.check_for_updates = [](const EventEmitter& emit) {
      emit("update-progress", json{{"downloaded", 10}, {"total", nullptr}, {"percent", 0.0}});
      emit("update-progress", json{{"downloaded", 50}, {"total", 100}, {"percent", 50.0}});
      return CommandResult(true);
    };
    return h;
  }
};

// Runs one invocation with the background runner inline and returns every reply it produced.
std::vector<InvocationReply> invoke_inline(CommandHandlers handlers, const std::string& command,
                                           const InvocationPayload& payload) {
  // Collects every call of the reply callback, so a missing answer shows as size 0 and a double
  // answer as size 2.
  std::vector<InvocationReply> replies;
  // The runner calls each task on the spot, so even background commands have answered by the time
  // dispatch() returns and replies can be read without a lock.
  Dispatcher dispatcher(
      std::move(handlers), [](std::function<void()> task) { task(); }, nullptr);
  dispatcher.dispatch(command, payload, [&](const InvocationReply& r) { replies.push_back(r); });
  return replies;
}

// json::parse throws on malformed text, so argument texts in the tables have to be valid JSON.
// These tests cover decoding of parsed values, not parsing.
InvocationPayload payload(const char* text) { return InvocationPayload::from_json(json::parse(text)); }

// Rows are filled by position, so changing the field order means changing every table that uses
// this type.
struct Case {
  const char* command;
  const char* args;  // JSON text, or nullptr for a bytes payload
  bool ok;
  // JSON text when ok is true, so a string result carries its own quotes; a plain, unquoted
  // message when ok is false.
  std::string body;
};

// Bodies are compared in full, so a change to the wording of an error, even a backtick or a space,
// fails here. Command names match exactly: other capitals or a trailing space give "not found",
// with the name echoed as it was sent.
TEST(Dispatcher, AnswersEachInvocationOnceWithTheExactResultOrErrorText) {
  const std::string save_csv_prefix = "invalid args `defaultName` for command `save_csv_file`: ";
  // Two rows show the key order. With {} both save_csv_file keys are missing and content is named;
  // with {"content":"x"} decoding gets past content and names defaultName. The print record works
  // alike: {"args":{}} names printer_name, not order_json. An array payload such as [] counts as
  // lacking the key rather than as a wrong type.
  const std::vector<Case> cases = {
      {"get_app_version", "{}", true, "\"0.2.9004\""},
      {"get_app_version", nullptr, true, "\"0.2.9004\""},  // no arguments: a bytes payload is fine
      {"NoSuch", "{}", false, "Command NoSuch not found"},
      {"Get_App_Version", "{}", false, "Command Get_App_Version not found"},
      {"print_kot_local ", "{}", false, "Command print_kot_local  not found"},
      {"", "{}", false, "Command  not found"},
      // Top-level keys in the order of the command table; the first failing one is reported.
      {"save_csv_file", R"({"content":"x"})", false,
       save_csv_prefix + "command save_csv_file missing required key defaultName"},
      {"save_csv_file", "{}", false,
       "invalid args `content` for command `save_csv_file`: command save_csv_file missing required key content"},
      {"save_csv_file", R"({"content":5,"defaultName":"a.csv"})", false,
       "invalid args `content` for command `save_csv_file`: invalid type: integer `5`, expected a string"},
      {"save_csv_file", R"({"content":"x","defaultName":null})", false,
       save_csv_prefix + "invalid type: null, expected a string"},
      {"save_csv_file", R"({"content":"x","defaultName":["a"]})", false,
       save_csv_prefix + "invalid type: sequence, expected a string"},
      {"save_csv_file", R"({"content":"x","defaultName":{"a":1}})", false,
       save_csv_prefix + "invalid type: map, expected a string"},
      {"save_csv_file", R"({"content":"x","defaultName":true})", false,
       save_csv_prefix + "invalid type: boolean `true`, expected a string"},
      {"save_csv_file", R"({"content":"x","defaultName":1.5})", false,
       save_csv_prefix + "invalid type: floating point `1.5`, expected a string"},
      {"save_csv_file", R"({"content":"x","defaultName":"a.csv","extra":1})", true, "true"},
      {"save_csv_file", "[]", false,
       "invalid args `content` for command `save_csv_file`: command save_csv_file missing required key content"},
      {"save_order_locally", nullptr, false,
       "invalid args `orderJson` for command `save_order_locally`: command save_order_locally expected a value for "
       "key orderJson but the IPC call used a bytes payload"},
      {"save_order_locally", R"({"orderJson":"{}"})", false,
       "invalid args `targetDir` for command `save_order_locally`: command save_order_locally missing required key "
       "targetDir"},
      {"save_order_locally", R"({"orderJson":"{}","targetDir":"/tmp"})", true,
       "\"/tmp/LocalOrders/2024-01_Orders.csv\""},
      // The print record.
      {"print_kot_local", "{}", false,
       "invalid args `args` for command `print_kot_local`: command print_kot_local missing required key args"},
      {"print_kot_local", nullptr, false,
       "invalid args `args` for command `print_kot_local`: command print_kot_local expected a value for key args "
       "but the IPC call used a bytes payload"},
      {"print_kot_local", R"({"args":{"printer_name":"P"}})", false,
       "invalid args `args` for command `print_kot_local`: missing field `order_json`"},
      {"print_kot_local", R"({"args":{"order_json":"{}"}})", false,
       "invalid args `args` for command `print_kot_local`: missing field `printer_name`"},
      {"print_kot_local", R"({"args":{}})", false,
       "invalid args `args` for command `print_kot_local`: missing field `printer_name`"},
      {"print_kot_local", R"({"args":"P"})", false,
       "invalid args `args` for command `print_kot_local`: invalid type: string \"P\", expected struct PrintJobArgs"},
      {"print_kot_local", R"({"args":null})", false,
       "invalid args `args` for command `print_kot_local`: invalid type: null, expected struct PrintJobArgs"},
      {"print_kot_local", R"({"args":["P","{}"]})", false,
       "invalid args `args` for command `print_kot_local`: invalid type: sequence, expected struct PrintJobArgs"},
      {"print_kot_local", R"({"args":{"printer_name":"P","order_json":"{}","gst_percent":"5"}})", false,
       "invalid args `args` for command `print_kot_local`: invalid type: string \"5\", expected f64"},
      {"print_kot_local", R"({"args":{"printer_name":"P","order_json":"{}","gst_percent":true}})", false,
       "invalid args `args` for command `print_kot_local`: invalid type: boolean `true`, expected f64"},
      {"print_kot_local", R"({"args":{"printer_name":"P","order_json":"{}","restaurant_phone":5}})", false,
       "invalid args `args` for command `print_kot_local`: invalid type: integer `5`, expected a string"},
      {"print_kot_local", R"({"args":{"printer_name":7,"order_json":"{}"}})", false,
       "invalid args `args` for command `print_kot_local`: invalid type: integer `7`, expected a string"},
      {"print_kot_local", R"({"args":{"printer_name":null,"order_json":"{}"}})", false,
       "invalid args `args` for command `print_kot_local`: invalid type: null, expected a string"},
      // A wrong type is reported before a missing field, wherever it sits.
      {"print_kot_local", R"({"args":{"order_json":"{}","staff_name":false}})", false,
       "invalid args `args` for command `print_kot_local`: invalid type: boolean `false`, expected a string"},
      {"print_kot_local", R"({"args":{"printer_name":"P","order_json":"{}"}})", true, "\"KOT sent to printer!\""},
      {"print_bill_local", R"({"args":{"printer_name":"P","order_json":"{}"}})", false,
       "Print job failed: printer offline"},
      // Results of each shape.
      {"list_local_printers", "{}", true, R"(["Counter","Kitchen"])"},
      {"select_directory", "{}", true, "null"},
      {"check_update_available", "{}", true, R"({"version":"0.3.0","notes":null})"},
      {"check_for_updates", "{}", true, "true"},
  };
  for (const auto& c : cases) {
    // A new Recorder for each row keeps one row's arguments from satisfying the checks of the
    // next.
    Recorder recorder;
    auto replies = invoke_inline(recorder.handlers(), c.command, c.args ? payload(c.args) : InvocationPayload::bytes());
    // Names the row in failure messages. A null args is replaced first, because a null pointer
    // must not be appended to a std::string.
    SCOPED_TRACE(std::string(c.command) + " " + (c.args ? c.args : "<bytes>"));
    // ASSERT leaves the test when the count is wrong, so replies[0] is not read from an empty
    // vector.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].ok, c.ok);
    EXPECT_EQ(replies[0].body, c.body);
    // Limited to decoding errors, because the print_bill_local row also expects a failure, yet its
    // handler did run and filled print_args.
    if (!c.ok && c.body.starts_with("invalid args")) {
      EXPECT_FALSE(recorder.print_args) << "the command ran";
    }
  }
}

// The table covers optional members that are absent, null or set; the part after it sets every
// member of one record.
TEST(Dispatcher, DecodesThePrintRecordFieldByField) {
  struct PrintCase {
    const char* args;
    std::optional<double> gst_percent;
    std::optional<std::string> restaurant_name;
  };
  // The integer 5 has to decode as the double 5.0. A null optional gives the same empty value as
  // an absent one, and the unknown member in the last row is ignored even though it holds an
  // array.
  const std::vector<PrintCase> cases = {
      {R"({"printer_name":"P","order_json":"{}","gst_percent":5})", 5.0, std::nullopt},
      {R"({"printer_name":"P","order_json":"{}","gst_percent":12.5})", 12.5, std::nullopt},
      {R"({"printer_name":"P","order_json":"{}","gst_percent":null,"restaurant_name":null})", std::nullopt,
       std::nullopt},
      {R"({"printer_name":"P","order_json":"{}","restaurant_name":"Spice Hub","unknown":[1]})", std::nullopt,
       "Spice Hub"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    Recorder recorder;
    // Wraps the record under args next to an unrelated top-level key, which has to be ignored as
    // unknown members inside the record are.
    auto replies = invoke_inline(recorder.handlers(), "print_kot_local",
                                 InvocationPayload::from_json(json{{"args", json::parse(c.args)}, {"extra", 1}}));
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_TRUE(replies[0].ok) << replies[0].body;
    // Checked before the dereferences below, since reading an empty optional is undefined.
    ASSERT_TRUE(recorder.print_args);
    EXPECT_EQ(recorder.print_args->printer_name, "P");
    EXPECT_EQ(recorder.print_args->order_json, "{}");
    EXPECT_EQ(recorder.print_args->gst_percent, c.gst_percent);
    EXPECT_EQ(recorder.print_args->restaurant_name, c.restaurant_name);
    // No row supplies staff_name, so it has to stay empty.
    EXPECT_FALSE(recorder.print_args->staff_name);
  }

  // Members get distinct values, so two fields swapped in the decoder would show up as a mismatch.
  Recorder all;
  auto replies = invoke_inline(all.handlers(), "print_kot_local", payload(R"({"args":{
      "printer_name":"Kitchen","order_json":"{\"id\":1}","restaurant_name":"R","restaurant_address":"A",
      "restaurant_phone":"9","gst_number":"G","gst_percent":18,"staff_name":"S"}})"));
  // at(0) throws when there is no reply, which fails the test instead of reading past the end of
  // the vector.
  ASSERT_TRUE(replies.at(0).ok);
  const PrintJobArgs& a = *all.print_args;
  // order_json travels as a string inside the JSON. One level of escaping is removed and the
  // result stays text; it is not parsed into an object.
  EXPECT_EQ(a.order_json, "{\"id\":1}");
  EXPECT_EQ(a.restaurant_address, "A");
  EXPECT_EQ(a.restaurant_phone, "9");
  EXPECT_EQ(a.gst_number, "G");
  EXPECT_EQ(a.gst_percent, 18.0);
  EXPECT_EQ(a.staff_name, "S");
}

// Covers the two members that decide how a bill is settled: an optional text and a name that has
// to be one of three exact spellings. Lower case paisa and the empty string are both rejected as
// unknown variants, while a number is rejected earlier as a wrong type.
TEST(Dispatcher, DecodesTheUpiIdAndTheRoundingModeOfTheBill) {
  const std::string prefix = "invalid args `args` for command `print_bill_local`: ";
  const struct {
    // Starts with a comma when not empty, because it is spliced in after the last member of the
    // record.
    const char* extra;  // members added to a valid print record
    std::string error;  // empty: decodes
    std::optional<std::string> upi_id;
    // In rows that expect an error this and upi_id are only fillers; the loop moves on before
    // comparing them.
    RoundingMode mode;
  } cases[] = {
      {"", "", std::nullopt, RoundingMode::kNone},
      {R"(,"upi_id":"spice@ybl","rounding_mode":"PAISA")", "", "spice@ybl", RoundingMode::kPaisa},
      {R"(,"rounding_mode":"RUPEE")", "", std::nullopt, RoundingMode::kRupee},
      {R"(,"rounding_mode":"NONE","upi_id":null)", "", std::nullopt, RoundingMode::kNone},
      {R"(,"rounding_mode":null)", "", std::nullopt, RoundingMode::kNone},
      {R"(,"rounding_mode":"paisa")", prefix + "unknown variant `paisa`, expected one of `NONE`, `PAISA`, `RUPEE`",
       std::nullopt, RoundingMode::kNone},
      {R"(,"rounding_mode":"")", prefix + "unknown variant ``, expected one of `NONE`, `PAISA`, `RUPEE`", std::nullopt,
       RoundingMode::kNone},
      {R"(,"rounding_mode":2)", prefix + "invalid type: integer `2`, expected a string", std::nullopt,
       RoundingMode::kNone},
      {R"(,"upi_id":["a@b"])", prefix + "invalid type: sequence, expected a string", std::nullopt, RoundingMode::kNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    Recorder recorder;
    // The literal leaves two objects open and the final }} closes them. An extra of
    // ,"rounding_mode":"RUPEE" gives
    // {"args":{"printer_name":"P","order_json":"{}","rounding_mode":"RUPEE"}}.
    const std::string request = std::string(R"({"args":{"printer_name":"P","order_json":"{}")") + c.extra + "}}";
    auto replies = invoke_inline(recorder.handlers(), "print_bill_local", payload(request.c_str()));
    ASSERT_EQ(replies.size(), 1u);
    if (!c.error.empty()) {
      EXPECT_EQ(replies[0].body, c.error);
      EXPECT_FALSE(recorder.print_args);
      // A rejected record leaves print_args empty, so the comparisons below must not be reached.
      continue;
    }
    ASSERT_TRUE(recorder.print_args);
    EXPECT_EQ(recorder.print_args->upi_id, c.upi_id);
    // Absent and null both have to give kNone, so the mode always has a value, unlike upi_id,
    // which stays empty.
    EXPECT_EQ(recorder.print_args->rounding_mode, c.mode);
  }
  // This record has two faults, no printer_name and an unknown mode. The mode is the one reported,
  // so a bad value takes precedence over a missing field here as well.
  Recorder missing;
  auto replies = invoke_inline(missing.handlers(), "print_bill_local",
                               payload(R"({"args":{"order_json":"{}","rounding_mode":"X"}})"));
  EXPECT_EQ(replies.at(0).body, prefix + "unknown variant `X`, expected one of `NONE`, `PAISA`, `RUPEE`");
}

// Runs the decoding rules again on a record with other members, so the struct name in the error
// text and the required report_json are checked separately from the print record.
TEST(Dispatcher, DecodesTheDayEndReportRecord) {
  const std::string prefix = "invalid args `args` for command `print_day_end_report`: ";
  // The fourth row puts the fields at the top level instead of under args and is told that args is
  // missing. The last row lacks printer_name too, but the wrong type of gst_number is reported
  // first.
  const std::vector<Case> cases = {
      {"print_day_end_report", R"({"args":{"printer_name":"P","report_json":"{}"}})", true, "null"},
      {"print_day_end_report", "{}", false, prefix + "command print_day_end_report missing required key args"},
      {"print_day_end_report", nullptr, false,
       prefix + "command print_day_end_report expected a value for key args but the IPC call used a bytes payload"},
      {"print_day_end_report", R"({"printer_name":"P","report_json":"{}"})", false,
       prefix + "command print_day_end_report missing required key args"},
      {"print_day_end_report", R"({"args":"P"})", false,
       prefix + "invalid type: string \"P\", expected struct DayEndReportArgs"},
      {"print_day_end_report", R"({"args":{"printer_name":"P"}})", false, prefix + "missing field `report_json`"},
      {"print_day_end_report", R"({"args":{"report_json":"{}"}})", false, prefix + "missing field `printer_name`"},
      {"print_day_end_report", R"({"args":{"printer_name":"P","report_json":{}}})", false,
       prefix + "invalid type: map, expected a string"},
      {"print_day_end_report", R"({"args":{"report_json":"{}","gst_number":5}})", false,
       prefix + "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args ? c.args : "<bytes>");
    Recorder recorder;
    auto replies = invoke_inline(recorder.handlers(), c.command, c.args ? payload(c.args) : InvocationPayload::bytes());
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].ok, c.ok);
    EXPECT_EQ(replies[0].body, c.body);
    // Checks both directions: the handler ran for the row that succeeds and did not run for any
    // row that fails.
    EXPECT_EQ(recorder.report_args.has_value(), c.ok);
  }

  // staff_name is the number 5 here and the call still succeeds, so this record treats that name
  // as an unknown member. In the print record a staff_name of the wrong type is an error.
  Recorder all;
  auto replies = invoke_inline(all.handlers(), "print_day_end_report", payload(R"({"args":{
      "printer_name":"Counter","report_json":"{\"date\":\"2026-12-16\"}","restaurant_name":"R",
      "restaurant_address":"A","restaurant_phone":"9","gst_number":null,"staff_name":5}})"));
  ASSERT_TRUE(replies.at(0).ok) << replies[0].body;
  const DayEndReportArgs& a = *all.report_args;
  EXPECT_EQ(a.printer_name, "Counter");
  // The escaped quotes are decoded once, leaving the report as JSON text for the handler.
  EXPECT_EQ(a.report_json, R"({"date":"2026-12-16"})");
  EXPECT_EQ(a.restaurant_name, "R");
  EXPECT_EQ(a.restaurant_address, "A");
  EXPECT_EQ(a.restaurant_phone, "9");
  // Sent as null, which has to decode to an empty optional and not to an empty string.
  EXPECT_FALSE(a.gst_number);
}

// The payload lists defaultName first while the handler receives content first, so arguments are
// bound by key and not by position. The JSON escapes become a real CR LF and real quotes, and the
// non-ASCII rupee sign comes through unaltered.
TEST(Dispatcher, PassesTextArgumentsThroughUnchanged) {
  Recorder recorder;
  auto replies = invoke_inline(recorder.handlers(), "save_csv_file",
                               payload(R"({"defaultName":"orders ₹.csv","content":"a,b\r\n\"c\"\n"})"));
  ASSERT_TRUE(replies.at(0).ok);
  EXPECT_EQ(recorder.texts, (std::vector<std::string>{"a,b\r\n\"c\"\n", "orders ₹.csv"}));
}

// Uses handlers left at their defaults. The print_kot_local row without order_json shows the order
// of checks: its decoding error comes back, not the "not available" text. get_app_version succeeds
// because it needs no handler.
TEST(Dispatcher, CommandsWithoutAnImplementationSayTheyAreNotAvailableAfterTheirArgumentsDecode) {
  const std::vector<Case> cases = {
      {"print_kot_local", R"({"args":{"printer_name":"P","order_json":"{}"}})", false,
       "print_kot_local is not available in this build"},
      {"print_kot_local", R"({"args":{"printer_name":"P"}})", false,
       "invalid args `args` for command `print_kot_local`: missing field `order_json`"},
      {"print_bill_local", R"({"args":{"printer_name":"P","order_json":"{}"}})", false,
       "print_bill_local is not available in this build"},
      {"print_day_end_report", R"({"args":{"printer_name":"P","report_json":"{}"}})", false,
       "print_day_end_report is not available in this build"},
      {"list_local_printers", "{}", false, "list_local_printers is not available in this build"},
      {"save_order_locally", R"({"orderJson":"{}","targetDir":"/x"})", false,
       "save_order_locally is not available in this build"},
      {"save_csv_file", R"({"content":"x","defaultName":"a"})", false, "save_csv_file is not available in this build"},
      {"select_directory", "{}", false, "select_directory is not available in this build"},
      {"check_update_available", "{}", false, "check_update_available is not available in this build"},
      {"check_for_updates", "{}", false, "check_for_updates is not available in this build"},
      {"get_app_version", "{}", true, "\"0.2.9004\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Every row in this table has an argument text, so args goes to payload() without the null
    // check used in the other tables.
    auto replies = invoke_inline(CommandHandlers{}, c.command, payload(c.args));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].ok, c.ok);
    EXPECT_EQ(replies[0].body, c.body);
  }
}

// An exception must neither escape dispatch() nor leave the caller without a reply.
TEST(Dispatcher, AHandlerThatThrowsStillGetsItsOneAnswer) {
  CommandHandlers handlers;
  // The return type is spelled out because a lambda that only throws is deduced as void, which
  // does not fit a handler returning CommandResult.
  handlers.list_local_printers = []() -> CommandResult { throw std::runtime_error("cups went away"); };
  // An int does not derive from std::exception and has no what(). The test therefore checks only
  // that one failed reply arrives, not its text.
  handlers.check_for_updates = [](const EventEmitter&) -> CommandResult { throw 42; };
  auto replies = invoke_inline(handlers, "list_local_printers", payload("{}"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(replies[0].body, "cups went away");
  replies = invoke_inline(handlers, "check_for_updates", payload("{}"));
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
}

TEST(Dispatcher, AnInvocationArrivingWhileAnotherRunsWaitsForIt) {
  // A modal dialog runs a nested loop on the UI thread, which can deliver the next invocation
  // while the first one is still inside its handler.
  std::vector<std::string> order;
  // The handler needs the dispatcher, but the dispatcher is built from the handlers. The pointer
  // breaks the circle and has to be set before the first dispatch.
  Dispatcher* self = nullptr;
  CommandHandlers handlers;
  handlers.select_directory = [&] {
    order.push_back("select_directory starts");
    // Returns without having answered, because select_directory is still running. An immediate
    // answer would land in order before "select_directory ends".
    self->dispatch("get_app_version", payload("{}"),
                   [&](const InvocationReply&) { order.push_back("version answered"); });
    // Even a command that does not exist has to wait its turn, although it needs no handler.
    self->dispatch("NoSuch", payload("{}"), [&](const InvocationReply&) { order.push_back("NoSuch answered"); });
    order.push_back("select_directory ends");
    return CommandResult("/home/pos");
  };
  Dispatcher dispatcher(
      handlers, [](std::function<void()> task) { task(); }, nullptr);
  self = &dispatcher;
  dispatcher.dispatch("select_directory", payload("{}"),
                      [&](const InvocationReply& r) { order.push_back("select_directory answered " + r.body); });
  // The outer invocation finishes and is answered first; then the two that waited are answered in
  // the order they arrived.
  EXPECT_EQ(order, (std::vector<std::string>{"select_directory starts", "select_directory ends",
                                             "select_directory answered \"/home/pos\"", "version answered",
                                             "NoSuch answered"}));
}

TEST(Dispatcher, UpdateCommandsRunOnTheBackgroundPoolAndTheirEventsKeepTheirFieldOrder) {
  // Guards events and reply, which are written on a pool thread and read by the test.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> events;
  std::optional<InvocationReply> reply;
  // Written by the handler without a lock. The test reads it only after seeing reply under the
  // mutex, and reply is set after the handler has returned, so the write is visible by then.
  std::thread::id handler_thread;
  // Atomic because the handler polls it without holding the mutex.
  std::atomic<bool> release{false};

  CommandHandlers handlers;
  handlers.check_for_updates = [&](const EventEmitter& emit) {
    handler_thread = std::this_thread::get_id();
    while (!release) std::this_thread::yield();
    // The JSON object holds its keys sorted as downloaded, percent, total. The expected text has
    // total before percent, so the order comes from the event encoder.
    emit("update-progress", json{{"downloaded", 512}, {"total", nullptr}, {"percent", 0.0}});
    emit("update-progress", json{{"downloaded", 1024}, {"total", 2048}, {"percent", 50.0}});
    return CommandResult(true);
  };
  {
    // The block ends the pool and the dispatcher before the final checks. Its locals go in reverse
    // order: the lock is released first, then the dispatcher is destroyed, then the pool.
    TaskPool pool(2);
    Dispatcher dispatcher(
        handlers, [&](std::function<void()> task) { pool.submit(std::move(task)); },
        [&](const std::string& event, const std::string& payload_json) {
          std::lock_guard lock(mutex);
          events.push_back(event + " " + payload_json);
        });
    // This callback runs away from the test thread, so it copies the reply under the mutex before
    // waking the test.
    dispatcher.dispatch("check_for_updates", payload("{}"), [&](const InvocationReply& r) {
      std::lock_guard lock(mutex);
      reply = r;
      changed.notify_all();
    });
    // The UI thread is free while the update runs: the next command is answered at once.
    std::optional<InvocationReply> version;
    // Needs no lock, because this command is answered on the calling thread before dispatch()
    // returns.
    dispatcher.dispatch("get_app_version", payload("{}"), [&](const InvocationReply& r) { version = r; });
    ASSERT_TRUE(version);
    EXPECT_EQ(version->body, "\"0.2.9004\"");
    // Set only after the version has been checked, which proves that the answer came while the
    // update was still in its handler.
    release = true;
    std::unique_lock lock(mutex);
    // The predicate covers a reply that came before the wait began, and the limit turns a lost
    // reply into a failure instead of a hang.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return reply.has_value(); }));
  }
  EXPECT_NE(handler_thread, std::this_thread::get_id());
  EXPECT_TRUE(reply->ok);
  EXPECT_EQ(reply->body, "true");
  // An unknown total stays in the text as null instead of being left out, and a whole percentage
  // keeps its decimal, as in 0.0.
  EXPECT_EQ(events, (std::vector<std::string>{R"(update-progress {"downloaded":512,"total":null,"percent":0.0})",
                                              R"(update-progress {"downloaded":1024,"total":2048,"percent":50.0})"}));
}

TEST(Dispatcher, PrintingRunsOffTheDispatchingThreadOneJobAtATimeInArrivalOrder) {
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by the mutex, like the counters and answers; the stuck job waits for it through
  // changed.
  bool printer_released = false;
  int in_flight = 0, most_in_flight = 0;
  std::vector<std::string> answers;
  std::thread::id print_thread;

  // The kitchen printer is stuck until released (or, on a dispatcher that waits for it, for a few seconds).
  auto job = [&](const char* name, bool stuck) {
    std::unique_lock lock(mutex);
    // wait_for gives up the mutex while the first job is stuck, so a second job that overlapped it
    // could enter here, raise in_flight to 2 and leave that peak in most_in_flight.
    most_in_flight = std::max(most_in_flight, ++in_flight);
    print_thread = std::this_thread::get_id();
    if (stuck) changed.wait_for(lock, std::chrono::seconds(3), [&] { return printer_released; });
    --in_flight;
    return CommandResult(std::string(name) + " printed");
  };
  CommandHandlers handlers;
  handlers.print_kot_local = [&](const PrintJobArgs&) { return job("kot", true); };
  handlers.print_bill_local = [&](const PrintJobArgs&) { return job("bill", false); };
  handlers.list_local_printers = [&] { return job("list", false); };
  const std::string print_args = R"({"args":{"printer_name":"Kitchen","order_json":"{}"}})";
  auto answered = [&](const std::string& what) {
    // what is copied because the callback outlives this call and a reference to the parameter
    // would dangle. The remaining captures are locals of the test, which live longer than the
    // pool.
    return [&, what](const InvocationReply& r) {
      std::lock_guard lock(mutex);
      answers.push_back(what + " " + r.body);
      changed.notify_all();
    };
  };
  {
    // With two workers the pool could run two jobs at once, so a peak of one has to come from the
    // dispatcher and not from a lack of threads.
    TaskPool pool(2);
    Dispatcher dispatcher(
        handlers, [&](std::function<void()> task) { pool.submit(std::move(task)); }, nullptr);
    // The stuck job goes first. If order were not kept, the bill or the printer list could be
    // answered before it.
    dispatcher.dispatch("print_kot_local", payload(print_args.c_str()), answered("kot"));
    dispatcher.dispatch("print_bill_local", payload(print_args.c_str()), answered("bill"));
    dispatcher.dispatch("list_local_printers", payload("{}"), answered("list"));
    // The window's other commands answer while the printer is stuck.
    dispatcher.dispatch("get_app_version", payload("{}"), answered("version"));
    {
      std::lock_guard lock(mutex);
      // Only the version is there: the kot job is waiting for its release, and the bill and the
      // printer list are queued behind it.
      EXPECT_EQ(answers, std::vector<std::string>{"version \"0.2.9004\""});
      // Changed under the mutex, so the stuck job cannot miss the wakeup between testing its
      // predicate and going to sleep.
      printer_released = true;
      changed.notify_all();
    }
    std::unique_lock lock(mutex);
    // Four answers are due: the version that is already in, then kot, bill and list.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return answers.size() == 4; }));
  }
  // Listing the printers takes its turn in the same queue as the two print jobs, so it comes last
  // although it did not have to wait for a printer itself.
  EXPECT_EQ(answers, (std::vector<std::string>{"version \"0.2.9004\"", "kot \"kot printed\"", "bill \"bill printed\"",
                                               "list \"list printed\""}));
  EXPECT_EQ(most_in_flight, 1) << "two print jobs overlapped";
  // Every job overwrites print_thread, so this looks at the thread of the last one to run.
  EXPECT_NE(print_thread, std::this_thread::get_id());
}

// The runner throws instead of taking the task, as a pool might while it closes. The exception
// must not leave dispatch(), and the caller still gets exactly one reply, with the runner's
// message after a fixed prefix.
TEST(Dispatcher, ABackgroundTaskThatCannotStartIsAnsweredWithAnError) {
  Recorder recorder;
  Dispatcher dispatcher(
      recorder.handlers(), [](std::function<void()>) { throw std::runtime_error("the task pool is shutting down"); },
      nullptr);
  std::vector<InvocationReply> replies;
  dispatcher.dispatch("check_update_available", payload("{}"), [&](const InvocationReply& r) { replies.push_back(r); });
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_FALSE(replies[0].ok);
  EXPECT_EQ(replies[0].body, "failed to start background task: the task pool is shutting down");
}

// Calls the encoders directly, without a dispatcher. They take the command or event name along
// with the value because the order of the object keys depends on it.
TEST(Dispatcher, ResultsAndEventsAreEncodedAsJson) {
  EXPECT_EQ(encode_result("check_update_available", json{{"notes", "Fixes"}, {"version", "1.0.0"}}),
            R"({"version":"1.0.0","notes":"Fixes"})");
  // The same command may also return null, which has to pass through the step that orders the
  // keys.
  EXPECT_EQ(encode_result("check_update_available", nullptr), "null");
  // The text C:\POS "logs" gains outer quotes, a doubled backslash and escaped inner quotes.
  EXPECT_EQ(encode_result("select_directory", "C:\\POS \"logs\""), R"("C:\\POS \"logs\"")");
  EXPECT_EQ(encode_result("list_local_printers", json::array()), "[]");
  EXPECT_EQ(encode_result("save_csv_file", false), "false");
  // The sorted object would give downloaded, percent, total; the encoder has to move total ahead
  // of percent.
  EXPECT_EQ(encode_event_payload("update-progress", json{{"percent", 12.5}, {"total", 8}, {"downloaded", 1}}),
            R"({"downloaded":1,"total":8,"percent":12.5})");
}

}  // namespace
}  // namespace zk
