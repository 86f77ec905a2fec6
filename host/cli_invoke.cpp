/*
 * Runs one command from the command line and turns its reply into output and an exit code. The
 * arguments come from the command line or a bounded read of the input, and are parsed before
 * anything is dispatched. Commands run through a Dispatcher backed by a small TaskPool, while the
 * calling thread waits for the reply. One mutex guards both the reply and the event output.
 */
#include "host/cli_invoke.h"

#include <condition_variable>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>

#include "host/dispatcher.h"
#include "host/task_pool.h"

namespace zk {

namespace {

// The whole of `in`, or nothing when it holds more than kMaxStandardInputBytes.
std::optional<std::string> read_bounded(std::istream& in) {
  std::string text;
  char buffer[65536];
  // The last, partly filled read sets the stream's fail state, so gcount is checked too; otherwise
  // the tail of the input would be lost.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxStandardInputBytes) return std::nullopt;
  }
  return text;
}

}  // namespace

int run_cli_invoke(const std::vector<std::string>& args, CommandHandlers handlers, std::ostream& out,
                   std::ostream& err) {
  return run_cli_invoke(args, std::move(handlers), std::cin, out, err);
}

int run_cli_invoke(const std::vector<std::string>& args, CommandHandlers handlers, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  if (args.empty() || args.size() > 2) {
    err << "usage: zaykora invoke COMMAND [JSON-ARGS]\n";
    return 2;
  }
  // Without JSON-ARGS the command receives an empty object.
  nlohmann::json arguments = nlohmann::json::object();
  if (args.size() == 2) {
    std::string text = args[1];
    if (text == "-") {
      auto read = read_bounded(in);
      if (!read) {
        err << "invalid JSON arguments: standard input holds more than " << kMaxStandardInputBytes << " bytes\n";
        return 1;
      }
      text = std::move(*read);
    }
    auto parsed = parse_invocation_arguments(text);
    if (!parsed) {
      err << "invalid JSON arguments: " << parsed.error() << "\n";
      return 1;
    }
    arguments = std::move(parsed).value();
  }

  // The callbacks below capture these by reference, so they are declared ahead of the pool and
  // destroyed after it.
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<InvocationReply> reply;

  // Declared before the dispatcher's users so that it outlives every task it runs.
  TaskPool pool(2);
  Dispatcher dispatcher(
      std::move(handlers), [&pool](std::function<void()> task) { pool.submit(std::move(task)); },
      [&](const std::string& event, const std::string& payload_json) {
        // Keeps each event on a line of its own when several threads emit at once.
        std::lock_guard lock(mutex);
        err << "{\"event\":" << nlohmann::json(event).dump() << ",\"payload\":" << payload_json << "}\n";
        err.flush();
      });
  dispatcher.dispatch(args[0], InvocationPayload::from_json(std::move(arguments)), [&](const InvocationReply& r) {
    std::lock_guard lock(mutex);
    reply = r;
    answered.notify_all();
  });

  std::unique_lock lock(mutex);
  // The predicate covers spurious wake-ups and a reply that came before the wait began. The lock
  // is held again afterwards, so events cannot mix with the printed reply; as the last local it is
  // released first, before the pool is destroyed.
  answered.wait(lock, [&] { return reply.has_value(); });
  if (reply->ok) {
    out << reply->body << "\n";
    return 0;
  }
  err << reply->body << "\n";
  return 1;
}

}  // namespace zk
