#include "host/dispatcher.h"

#include <exception>
#include <initializer_list>
#include <mutex>
#include <utility>

#include "build_config.h"

namespace zk {

using nlohmann::json;

namespace {

InvocationReply failure_reply(std::string text) { return {false, std::move(text)}; }

std::string not_available(std::string_view command) { return std::string(command) + " is not available in this build"; }

// Dumps an object with the given keys first, in that order, and any others after them; the
// records of the command interface have a fixed field order that a sorted object would lose.
std::string dump_with_key_order(const json& value, std::initializer_list<const char*> order) {
  if (!value.is_object()) return value.dump(-1, ' ', false, json::error_handler_t::replace);
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const char* key : order) {
    auto it = value.find(key);
    if (it != value.end()) out[key] = *it;
  }
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!out.contains(it.key())) out[it.key()] = it.value();
  }
  return out.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

InvocationReply to_reply(std::string_view command, const CommandResult& result) {
  if (!result) return failure_reply(result.error());
  return {true, encode_result(command, *result)};
}

// Where a command runs. Printing has a lane of its own on the worker pool: jobs one at a time in arrival
// order (they share the job file), and a printer that does not answer holds up neither the window nor any
// other command.
enum class RunsOn { kDispatchingThread, kWorkerPool, kPrintLane };

// A command with its arguments decoded and bound to its handler, ready to run.
struct BoundCall {
  std::function<CommandResult(const EventEmitter&)> run;
  RunsOn where = RunsOn::kDispatchingThread;  // off the dispatching thread, the answer comes from there
};

// Binds decoded arguments to their handler; the call holds its own copies, as a worker-pool task outlives the
// invocation.
template <typename... Params, typename... Args>
Result<BoundCall> bind_handler(RunsOn where, const std::function<CommandResult(Params...)>& handler,
                               std::string_view command, Args... args) {
  if (!handler) return failure(not_available(command));
  return BoundCall{[handler, ... args = std::move(args)](const EventEmitter&) { return handler(args...); }, where};
}

// A worker-pool handler that reports progress through the event emitter.
Result<BoundCall> on_worker_with_events(const std::function<CommandResult(const EventEmitter&)>& handler,
                                        std::string_view command) {
  if (!handler) return failure(not_available(command));
  return BoundCall{handler, RunsOn::kWorkerPool};
}

// One command: its name, and how its arguments are decoded and bound to its handler. Arguments are decoded
// before the handler is looked at, so a build without the handler still reports bad arguments first.
struct CommandEntry {
  std::string_view name;
  Result<BoundCall> (*bind)(const CommandHandlers& handlers, const InvocationPayload& payload, std::string_view name);
};

using Handlers = CommandHandlers;
using Payload = InvocationPayload;

const CommandEntry kCommands[] = {
    {"print_kot_local",
     [](const Handlers& h, const Payload& p, std::string_view name) -> Result<BoundCall> {
       ZK_TRY_ASSIGN(PrintJobArgs args, decode_argument(p, name, "args", decode_print_job_args));
       return bind_handler(RunsOn::kPrintLane, h.print_kot_local, name, std::move(args));
     }},
    {"print_bill_local",
     [](const Handlers& h, const Payload& p, std::string_view name) -> Result<BoundCall> {
       ZK_TRY_ASSIGN(PrintJobArgs args, decode_argument(p, name, "args", decode_print_job_args));
       return bind_handler(RunsOn::kPrintLane, h.print_bill_local, name, std::move(args));
     }},
    {"print_day_end_report",
     [](const Handlers& h, const Payload& p, std::string_view name) -> Result<BoundCall> {
       ZK_TRY_ASSIGN(DayEndReportArgs args, decode_argument(p, name, "args", decode_day_end_report_args));
       return bind_handler(RunsOn::kPrintLane, h.print_day_end_report, name, std::move(args));
     }},
    {"list_local_printers",
     [](const Handlers& h, const Payload&, std::string_view name) {
       return bind_handler(RunsOn::kPrintLane, h.list_local_printers, name);
     }},
    {"save_order_locally",
     [](const Handlers& h, const Payload& p, std::string_view name) -> Result<BoundCall> {
       ZK_TRY_ASSIGN(std::string order_json, decode_argument(p, name, "orderJson", decode_text));
       ZK_TRY_ASSIGN(std::string target_dir, decode_argument(p, name, "targetDir", decode_text));
       return bind_handler(RunsOn::kDispatchingThread, h.save_order_locally, name, std::move(order_json),
                           std::move(target_dir));
     }},
    {"save_csv_file",
     [](const Handlers& h, const Payload& p, std::string_view name) -> Result<BoundCall> {
       ZK_TRY_ASSIGN(std::string content, decode_argument(p, name, "content", decode_text));
       ZK_TRY_ASSIGN(std::string default_name, decode_argument(p, name, "defaultName", decode_text));
       return bind_handler(RunsOn::kDispatchingThread, h.save_csv_file, name, std::move(content),
                           std::move(default_name));
     }},
    {"select_directory",
     [](const Handlers& h, const Payload&, std::string_view name) {
       return bind_handler(RunsOn::kDispatchingThread, h.select_directory, name);
     }},
    {"get_app_version",
     [](const Handlers&, const Payload&, std::string_view) -> Result<BoundCall> {
       return BoundCall{[](const EventEmitter&) -> CommandResult { return config::kVersion; }};
     }},
    {"check_update_available",
     [](const Handlers& h, const Payload&, std::string_view name) {
       return on_worker_with_events(h.check_update_available, name);
     }},
    {"check_for_updates", [](const Handlers& h, const Payload&,
                             std::string_view name) { return on_worker_with_events(h.check_for_updates, name); }},
    // Off the dispatching thread: a large document takes a while to reach the disk.
    {"offline_journal_write",
     [](const Handlers& h, const Payload& p, std::string_view name) -> Result<BoundCall> {
       ZK_TRY_ASSIGN(JournalArgs args, decode_journal_args(p, name, true));
       return bind_handler(RunsOn::kWorkerPool, h.offline_journal_write, name, std::move(args.key),
                           std::move(args.value));
     }},
    {"offline_journal_read",
     [](const Handlers& h, const Payload& p, std::string_view name) -> Result<BoundCall> {
       ZK_TRY_ASSIGN(JournalArgs args, decode_journal_args(p, name, false));
       return bind_handler(RunsOn::kWorkerPool, h.offline_journal_read, name, std::move(args.key));
     }},
};

const CommandEntry* find_command(std::string_view name) {
  for (const auto& entry : kCommands) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string encode_result(std::string_view command, const json& value) {
  if (command == "check_update_available") return dump_with_key_order(value, {"version", "notes"});
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string encode_event_payload(std::string_view event, const json& payload) {
  if (event == "update-progress") return dump_with_key_order(payload, {"downloaded", "total", "percent"});
  return payload.dump(-1, ' ', false, json::error_handler_t::replace);
}

CommandResult run_guarded(const std::function<CommandResult()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return failure(e.what());
  } catch (...) {
    return failure("unknown error");
  }
}

Dispatcher::Dispatcher(CommandHandlers handlers, BackgroundRunner background, EventSink events)
    : handlers_(std::move(handlers)), background_(std::move(background)), print_lane_(std::make_shared<PrintLane>()) {
  emit_ = [events = std::move(events)](const std::string& event, const json& payload) {
    if (events) events(event, encode_event_payload(event, payload));
  };
}

void Dispatcher::dispatch(std::string command, InvocationPayload payload, ReplyFn reply) {
  queue_.push_back({std::move(command), std::move(payload), std::move(reply)});
  if (running_) return;  // the invocation that is running drains the queue when it ends
  running_ = true;
  while (!queue_.empty()) {
    Pending next = std::move(queue_.front());
    queue_.pop_front();
    run(next.command, next.payload, next.reply);
  }
  running_ = false;
}

void Dispatcher::run(const std::string& command, const InvocationPayload& payload, const ReplyFn& reply) {
  const CommandEntry* entry = find_command(command);
  if (!entry) return reply(failure_reply("Command " + command + " not found"));
  auto call = entry->bind(handlers_, payload, command);
  if (!call) return reply(failure_reply(call.error()));
  if (call->where == RunsOn::kWorkerPool) return run_background(std::move(call->run), command, reply);
  if (call->where == RunsOn::kPrintLane) return run_on_print_lane(std::move(call->run), command, reply);
  reply(to_reply(command, run_guarded([&] { return call->run(emit_); })));
}

struct Dispatcher::PrintLane {
  std::mutex mutex;
  std::deque<std::function<void()>> waiting;
  bool draining = false;  // a pool task is running the waiting jobs

  // Runs the waiting jobs one after another until none is left.
  static void drain(const std::shared_ptr<PrintLane>& lane) {
    while (true) {
      std::function<void()> next;
      {
        std::lock_guard lock(lane->mutex);
        if (lane->waiting.empty()) {
          lane->draining = false;
          return;
        }
        next = std::move(lane->waiting.front());
        lane->waiting.pop_front();
      }
      next();
    }
  }
};

void Dispatcher::run_on_print_lane(std::function<CommandResult(const EventEmitter&)> call, const std::string& command,
                                   const ReplyFn& reply) {
  auto task = [call = std::move(call), command, reply, emit = emit_] {
    reply(to_reply(command, run_guarded([&] { return call(emit); })));
  };
  {
    std::lock_guard lock(print_lane_->mutex);
    print_lane_->waiting.push_back(std::move(task));
    if (print_lane_->draining) return;  // the running pool task takes it in its turn
    print_lane_->draining = true;
  }
  try {
    background_([lane = print_lane_] { PrintLane::drain(lane); });
  } catch (const std::exception& e) {
    // Nothing will run the lane: answer what waits in it.
    std::deque<std::function<void()>> dropped;
    {
      std::lock_guard lock(print_lane_->mutex);
      dropped.swap(print_lane_->waiting);
      print_lane_->draining = false;
    }
    for (size_t i = 0; i < dropped.size(); ++i)
      reply(failure_reply(std::string("failed to start background task: ") + e.what()));
  }
}

void Dispatcher::run_background(std::function<CommandResult(const EventEmitter&)> call, const std::string& command,
                                const ReplyFn& reply) {
  auto task = [call = std::move(call), command, reply, emit = emit_] {
    reply(to_reply(command, run_guarded([&] { return call(emit); })));
  };
  try {
    background_(std::move(task));
  } catch (const std::exception& e) {
    // The task was not accepted, so it will never reply itself.
    reply(failure_reply(std::string("failed to start background task: ") + e.what()));
  }
}

}  // namespace zk
