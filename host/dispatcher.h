// The command dispatcher: matches an invocation to one of the native commands, decodes its
// arguments, runs it on the right thread and answers it exactly once.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/command_args.h"
#include "host/command_types.h"

namespace zk {

// The answer to one invocation: the JSON text of the result, or the bare error text.
struct InvocationReply {
  bool ok = true;
  std::string body;
};

using ReplyFn = std::function<void(const InvocationReply&)>;

// Starts a task on the background worker pool.
using BackgroundRunner = std::function<void(std::function<void()>)>;

// Receives an event with its payload already encoded as JSON text; may be called from any thread.
using EventSink = std::function<void(const std::string& event, const std::string& payload_json)>;

class Dispatcher {
 public:
  Dispatcher(CommandHandlers handlers, BackgroundRunner background, EventSink events);

  // Takes one invocation. Must be called on the UI thread. Invocations run one at a time in
  // arrival order: one that arrives while another is still running (for instance from a nested
  // loop inside a modal dialog) waits for it. The update commands are started on the background
  // pool and reply from there when they end; so do the printing commands, one at a time in arrival order.
  void dispatch(std::string command, InvocationPayload payload, ReplyFn reply);

 private:
  void run(const std::string& command, const InvocationPayload& payload, const ReplyFn& reply);
  void run_background(std::function<CommandResult(const EventEmitter&)> call, const std::string& command,
                      const ReplyFn& reply);
  void run_on_print_lane(std::function<CommandResult(const EventEmitter&)> call, const std::string& command,
                         const ReplyFn& reply);

  CommandHandlers handlers_;
  BackgroundRunner background_;
  EventEmitter emit_;

  struct Pending {
    std::string command;
    InvocationPayload payload;
    ReplyFn reply;
  };
  std::deque<Pending> queue_;
  bool running_ = false;
  struct PrintLane;
  std::shared_ptr<PrintLane> print_lane_;  // shared with the pool task that runs it
};

// JSON text of a successful result.
std::string encode_result(std::string_view command, const nlohmann::json& value);

// JSON text of an event payload.
std::string encode_event_payload(std::string_view event, const nlohmann::json& payload);

// Runs a command handler and turns an escaping exception into an error text, so that every
// invocation still gets its one answer.
CommandResult run_guarded(const std::function<CommandResult()>& body);

}  // namespace zk
