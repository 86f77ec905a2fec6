#include "host/cli_invoke.h"

#include <condition_variable>
#include <mutex>
#include <optional>

#include "host/dispatcher.h"
#include "host/task_pool.h"

namespace zk {

int run_cli_invoke(const std::vector<std::string>& args, CommandHandlers handlers, std::ostream& out,
                   std::ostream& err) {
  if (args.empty() || args.size() > 2) {
    err << "usage: zaykora invoke COMMAND [JSON-ARGS]\n";
    return 2;
  }
  nlohmann::json arguments = nlohmann::json::object();
  if (args.size() == 2) {
    auto parsed = parse_invocation_arguments(args[1]);
    if (!parsed.ok()) {
      err << "invalid JSON arguments: " << parsed.error << "\n";
      return 1;
    }
    arguments = std::move(*parsed.value);
  }

  std::mutex mutex;
  std::condition_variable answered;
  std::optional<InvocationReply> reply;

  // Declared before the dispatcher's users so that it outlives every task it runs.
  TaskPool pool(2);
  Dispatcher dispatcher(
      std::move(handlers), [&pool](std::function<void()> task) { pool.submit(std::move(task)); },
      [&](const std::string& event, const std::string& payload_json) {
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
  answered.wait(lock, [&] { return reply.has_value(); });
  if (reply->ok) {
    out << reply->body << "\n";
    return 0;
  }
  err << reply->body << "\n";
  return 1;
}

}  // namespace zk
