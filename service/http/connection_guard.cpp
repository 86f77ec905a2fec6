/*
 * Counts open connections per client address and times the wait for each request head. opened()
 * hands out a Conn that stays in conns_ until closed() deletes it; in between, request_started()
 * pauses its timing and request_finished() restarts it. The mutex m_ guards these records and
 * counts, which the sweeper thread shares.
 */
#include "service/http/connection_guard.h"

#include <sys/socket.h>

namespace zk::service {

ConnectionGuard::ConnectionGuard(int per_address, std::chrono::milliseconds head_deadline, std::set<std::string> exempt)
    : per_address_(per_address), head_deadline_(head_deadline), exempt_(std::move(exempt)) {}

ConnectionGuard::~ConnectionGuard() { stop_sweeper(); }

bool ConnectionGuard::admit(const std::string& address) {
  if (per_address_ <= 0 || exempt_.count(address)) return true;
  std::lock_guard<std::mutex> g(m_);
  auto it = per_address_count_.find(address);
  // With a cap of 2, a count of 1 passes and a count of 2 is refused.
  return it == per_address_count_.end() || it->second < per_address_;
}

ConnectionGuard::Conn* ConnectionGuard::opened(int fd, const std::string& address) {
  auto* c = new Conn{fd, address, Clock::now()};
  std::lock_guard<std::mutex> g(m_);
  conns_.insert(c);
  ++per_address_count_[address];
  return c;
}

void ConnectionGuard::request_started(Conn* c) {
  std::lock_guard<std::mutex> g(m_);
  c->in_request = true;
}

void ConnectionGuard::request_finished(Conn* c) {
  std::lock_guard<std::mutex> g(m_);
  c->in_request = false;
  c->waiting_since = Clock::now();
}

void ConnectionGuard::closed(Conn* c) {
  {
    std::lock_guard<std::mutex> g(m_);
    conns_.erase(c);
    auto it = per_address_count_.find(c->address);
    if (it != per_address_count_.end() && --it->second <= 0) per_address_count_.erase(it);
  }
  delete c;
}

// Takes no lock itself; the sweeper calls it with m_ held.
std::vector<int> ConnectionGuard::overdue(Clock::time_point now) {
  std::vector<int> out;
  for (auto* c : conns_) {
    if (c->in_request || c->shut || now - c->waiting_since < head_deadline_) continue;
    // The record stays in conns_ until closed(), so without this mark the next sweep would report
    // it again.
    c->shut = true;
    out.push_back(c->fd);
  }
  return out;
}

void ConnectionGuard::start_sweeper() {
  sweeper_ = std::thread([this] {
    std::unique_lock<std::mutex> lock(m_);
    while (!stopping_) {
      cv_.wait_for(lock, std::chrono::milliseconds(100));
      // Under the lock: a connection is forgotten (closed()) before its socket is closed, so these sockets
      // are still the connections' own.
      for (int fd : overdue(Clock::now())) ::shutdown(fd, SHUT_RDWR);
    }
  });
}

void ConnectionGuard::stop_sweeper() {
  {
    std::lock_guard<std::mutex> g(m_);
    stopping_ = true;
  }
  cv_.notify_all();
  // Joined with m_ released, since the sweeper must retake m_ to leave its wait.
  if (sweeper_.joinable()) sweeper_.join();
}

}  // namespace zk::service
