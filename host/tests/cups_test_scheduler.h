// A private CUPS scheduler and a socket printer for tests and benchmarks: cupsd runs from its own
// folder with a Unix socket, and a raw queue points at a loopback listener standing in for a
// network thermal printer (the port-9100 path real printers use).
#pragma once

#include <sys/types.h>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zk::testing {

class PrivateCupsScheduler {
 public:
  // The cupsd executable, or empty when CUPS is not installed.
  static std::string cupsd_path();

  PrivateCupsScheduler() = default;
  PrivateCupsScheduler(const PrivateCupsScheduler&) = delete;
  PrivateCupsScheduler& operator=(const PrivateCupsScheduler&) = delete;
  ~PrivateCupsScheduler();

  // Starts cupsd in a new temporary folder and waits until it answers. False with a reason.
  bool start(std::string& error);
  void stop();
  // Ends cupsd (SIGTERM) and keeps its folder, socket and queues, so that restart() brings the same
  // scheduler back.
  void halt();
  bool restart(std::string& error);

  const std::string& folder() const { return folder_; }
  const std::string& socket_path() const { return socket_; }
  pid_t pid() const { return pid_; }  // cupsd, to freeze it with SIGSTOP

  // Points this process's libcups (and the children it starts) at the scheduler.
  void use_from_this_process() const;

  // Runs a CUPS administration tool (lpadmin, cupsdisable, cupsreject...) against the scheduler.
  bool run_tool(const std::vector<std::string>& argv, std::string& error) const;

  // A raw queue (no driver, no filter) sending to the device URI.
  bool add_raw_queue(const std::string& name, const std::string& device_uri, std::string& error) const;

 private:
  bool launch(std::string& error);  // starts cupsd in the prepared folder and waits until it answers

  std::string folder_;
  std::string socket_;
  pid_t pid_ = -1;
};

// One connection's bytes, read until the sender closed it.
struct ReceivedJob {
  std::string bytes;
  std::chrono::steady_clock::time_point last_byte;
};

class SocketPrinter {
 public:
  SocketPrinter();  // listens on 127.0.0.1, on a port the system picks
  ~SocketPrinter();
  SocketPrinter(const SocketPrinter&) = delete;
  SocketPrinter& operator=(const SocketPrinter&) = delete;

  int port() const { return port_; }
  std::string device_uri() const;

  // The next job received, or nothing after `timeout`.
  std::optional<ReceivedJob> next_job(std::chrono::milliseconds timeout);

 private:
  void serve();

  int listener_ = -1;
  int port_ = 0;
  int wake_[2] = {-1, -1};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<ReceivedJob> jobs_;
};

}  // namespace zk::testing
