// Who may hold connections and for how long: at most a fixed number of open connections per client address
// (trusted proxies excepted), and a deadline for each request head, counted from the connection's opening or
// from the end of its previous request. Late connections are shut down by a sweeper thread; the HTTP library
// then closes them as if the client had.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zk::service {

class ConnectionGuard {
 public:
  using Clock = std::chrono::steady_clock;

  struct Conn {
    int fd;
    std::string address;
    Clock::time_point waiting_since;  // start of the wait for the next request head
    bool in_request = false;          // its head has arrived; the request is being read or answered
    bool shut = false;
  };

  // per_address 0: no cap.
  ConnectionGuard(int per_address, std::chrono::milliseconds head_deadline, std::set<std::string> exempt);
  ~ConnectionGuard();

  // Whether a new connection from this address stays under the cap.
  bool admit(const std::string& address);
  Conn* opened(int fd, const std::string& address);
  void request_started(Conn* c);
  void request_finished(Conn* c);
  void closed(Conn* c);

  // The connections whose request head is overdue at `now`, marked shut (each is reported once).
  std::vector<int> overdue(Clock::time_point now);
  // Runs the sweeper: every 100 ms, shuts down (both directions) the overdue connections.
  void start_sweeper();
  void stop_sweeper();

 private:
  std::mutex m_;
  std::set<Conn*> conns_;
  std::map<std::string, int> per_address_count_;
  int per_address_;
  std::chrono::milliseconds head_deadline_;
  std::set<std::string> exempt_;
  std::thread sweeper_;
  std::condition_variable cv_;
  bool stopping_ = false;
};

}  // namespace zk::service
