#include "host/dispatcher.h"

#include <exception>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "build_config.h"

namespace zk {

using nlohmann::json;

namespace {

InvocationReply failure_reply(std::string text) { return {false, std::move(text)}; }

std::string argument_error(std::string_view command, std::string_view key, const std::string& description) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + description;
}

std::string not_available(std::string_view command) {
  return std::string(command) + " is not available in this build";
}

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

InvocationReply to_reply(std::string_view command, const CommandOutcome& outcome) {
  if (!outcome.ok) return failure_reply(outcome.error);
  return {true, encode_result(command, outcome.value)};
}

}  // namespace

const std::vector<std::string_view>& command_names() {
  static const std::vector<std::string_view> names = {
      "print_kot_local",   "print_bill_local", "list_local_printers",    "save_order_locally", "save_csv_file",
      "select_directory", "get_app_version",  "check_update_available", "check_for_updates", "print_day_end_report",
      "offline_journal_write", "offline_journal_read"};
  return names;
}

std::string encode_result(std::string_view command, const json& value) {
  if (command == "check_update_available") return dump_with_key_order(value, {"version", "notes"});
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string encode_event_payload(std::string_view event, const json& payload) {
  if (event == "update-progress") return dump_with_key_order(payload, {"downloaded", "total", "percent"});
  return payload.dump(-1, ' ', false, json::error_handler_t::replace);
}

CommandOutcome run_guarded(const std::function<CommandOutcome()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    return CommandOutcome::failure(e.what());
  } catch (...) {
    return CommandOutcome::failure("unknown error");
  }
}

Dispatcher::Dispatcher(CommandHandlers handlers, BackgroundRunner background, EventSink events)
    : handlers_(std::move(handlers)), background_(std::move(background)) {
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
  // Decodes the text argument `key` or answers with the argument error; nullopt means answered.
  auto text_arg = [&](std::string_view key) -> std::optional<std::string> {
    auto raw = take_argument(payload, command, key);
    if (!raw.ok()) {
      reply(failure_reply(argument_error(command, key, raw.error)));
      return std::nullopt;
    }
    auto text = decode_text(*raw.value);
    if (!text.ok()) {
      reply(failure_reply(argument_error(command, key, text.error)));
      return std::nullopt;
    }
    return text.value;
  };
  auto print_args = [&]() -> std::optional<PrintJobArgs> {
    auto raw = take_argument(payload, command, "args");
    if (!raw.ok()) {
      reply(failure_reply(argument_error(command, "args", raw.error)));
      return std::nullopt;
    }
    auto args = decode_print_job_args(*raw.value);
    if (!args.ok()) {
      reply(failure_reply(argument_error(command, "args", args.error)));
      return std::nullopt;
    }
    return args.value;
  };
  auto answer = [&](const std::function<CommandOutcome()>& body) { reply(to_reply(command, run_guarded(body))); };

  if (command == "print_kot_local" || command == "print_bill_local") {
    auto args = print_args();
    if (!args) return;
    const auto& handler = command == "print_kot_local" ? handlers_.print_kot_local : handlers_.print_bill_local;
    if (!handler) return reply(failure_reply(not_available(command)));
    return answer([&] { return handler(*args); });
  }
  if (command == "print_day_end_report") {
    auto raw = take_argument(payload, command, "args");
    if (!raw.ok()) return reply(failure_reply(argument_error(command, "args", raw.error)));
    auto args = decode_day_end_report_args(*raw.value);
    if (!args.ok()) return reply(failure_reply(argument_error(command, "args", args.error)));
    if (!handlers_.print_day_end_report) return reply(failure_reply(not_available(command)));
    return answer([&] { return handlers_.print_day_end_report(*args.value); });
  }
  if (command == "list_local_printers") {
    if (!handlers_.list_local_printers) return reply(failure_reply(not_available(command)));
    return answer([&] { return handlers_.list_local_printers(); });
  }
  if (command == "save_order_locally") {
    auto order_json = text_arg("orderJson");
    if (!order_json) return;
    auto target_dir = text_arg("targetDir");
    if (!target_dir) return;
    if (!handlers_.save_order_locally) return reply(failure_reply(not_available(command)));
    return answer([&] { return handlers_.save_order_locally(*order_json, *target_dir); });
  }
  if (command == "save_csv_file") {
    auto content = text_arg("content");
    if (!content) return;
    auto default_name = text_arg("defaultName");
    if (!default_name) return;
    if (!handlers_.save_csv_file) return reply(failure_reply(not_available(command)));
    return answer([&] { return handlers_.save_csv_file(*content, *default_name); });
  }
  if (command == "select_directory") {
    if (!handlers_.select_directory) return reply(failure_reply(not_available(command)));
    return answer([&] { return handlers_.select_directory(); });
  }
  if (command == "get_app_version") {
    return reply({true, encode_result(command, json(config::kVersion))});
  }
  if (command == "check_update_available") {
    return run_background(handlers_.check_update_available, command, reply);
  }
  if (command == "check_for_updates") {
    return run_background(handlers_.check_for_updates, command, reply);
  }
  if (command == "offline_journal_write" || command == "offline_journal_read") {
    return run_journal(command, payload, reply);
  }
  reply(failure_reply("Command " + command + " not found"));
}

void Dispatcher::run_journal(const std::string& command, const InvocationPayload& payload, const ReplyFn& reply) {
  auto args = decode_journal_args(payload, command, command == "offline_journal_write");
  if (!args.ok()) return reply(failure_reply(args.error));
  const bool write = command == "offline_journal_write";
  if (write ? !handlers_.offline_journal_write : !handlers_.offline_journal_read) {
    return reply(failure_reply(not_available(command)));
  }
  // Off the UI thread: a large document takes a while to reach the disk. The task holds its own copy of
  // the handler and arguments.
  auto shared = std::make_shared<JournalArgs>(std::move(*args.value));
  std::function<CommandOutcome(const EventEmitter&)> task;
  if (write) {
    task = [handler = handlers_.offline_journal_write, shared](const EventEmitter&) { return handler(shared->key, shared->value); };
  } else {
    task = [handler = handlers_.offline_journal_read, shared](const EventEmitter&) { return handler(shared->key); };
  }
  run_background(task, command, reply);
}

void Dispatcher::run_background(std::function<CommandOutcome(const EventEmitter&)> handler,
                                const std::string& command, const ReplyFn& reply) {
  if (!handler) return reply(failure_reply(not_available(command)));
  auto task = [handler = std::move(handler), command, reply, emit = emit_] {
    reply(to_reply(command, run_guarded([&] { return handler(emit); })));
  };
  try {
    background_(std::move(task));
  } catch (const std::exception& e) {
    // The task was not accepted, so it will never reply itself.
    reply(failure_reply(std::string("failed to start background task: ") + e.what()));
  }
}

}  // namespace zk
