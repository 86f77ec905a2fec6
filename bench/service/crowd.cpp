// Hostile load for the service benchmarks, on loopback only, for a fixed time:
//   zk_bench_crowd PORT hold IDLE SLOW SECONDS   IDLE connections that send nothing and SLOW ones that send a
//                                                request head one byte a second, all from 127.0.0.2; closed ones
//                                                are opened again a second later.
//   zk_bench_crowd PORT logins N SECONDS         N clients signing in with wrong passwords back to back, each
//                                                from its own address (127.0.2.1 ...), so that the per-address
//                                                throttle does not stop them early.
//   zk_bench_crowd PORT prefix N SECONDS EMAIL PASSWORD
//                                                N connections from 127.0.0.1 (the service's trusted proxy) that
//                                                sign in back to back as rotating addresses of one IPv6 /64
//                                                (X-Forwarded-For 2001:db8:bad:1::/64), guessing at rotating
//                                                accounts; meanwhile EMAIL signs in with PASSWORD from another /64
//                                                every 100 ms, and its latencies are reported.
// Prints what it did as one line of JSON.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int open_from(const char* source, int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  if (fd < 0) return -1;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  inet_pton(AF_INET, source, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
    ::close(fd);
    return -1;
  }
  ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);  // completes in the background
  return fd;
}

int hold(int port, int idle, int slow, int seconds) {
  struct Conn {
    int fd = -1;
    bool slow = false;
    size_t sent = 0;
    Clock::time_point retry_at{};  // a closed connection is opened again a second later
  };
  const std::string head = "GET /api/health HTTP/1.1\r\nHost: slow.example\r\nX-Slow: ";
  std::vector<Conn> conns(static_cast<size_t>(idle + slow));
  for (size_t i = 0; i < conns.size(); ++i) conns[i].slow = static_cast<int>(i) >= idle;
  long opened = 0, closed_by_server = 0;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  auto next_byte = Clock::now();
  while (Clock::now() < end) {
    const auto now = Clock::now();
    for (auto& c : conns)
      if (c.fd < 0 && now >= c.retry_at) {
        c.fd = open_from("127.0.0.2", port);
        c.sent = 0;
        opened += c.fd >= 0;
      }
    std::vector<pollfd> polls;
    for (auto& c : conns) polls.push_back({c.fd, POLLIN, 0});  // negative descriptors are skipped
    ::poll(polls.data(), polls.size(), 100);
    char buf[4096];
    for (size_t i = 0; i < conns.size(); ++i)
      if (polls[i].revents & (POLLIN | POLLHUP | POLLERR)) {
        ssize_t n = ::recv(conns[i].fd, buf, sizeof buf, 0);
        if (n <= 0) {
          ::close(conns[i].fd);
          conns[i].fd = -1;
          conns[i].retry_at = Clock::now() + std::chrono::seconds(1);
          ++closed_by_server;
        }
      }
    if (Clock::now() >= next_byte) {
      next_byte = Clock::now() + std::chrono::seconds(1);
      for (auto& c : conns)
        if (c.slow && c.fd >= 0) {
          char ch = c.sent < head.size() ? head[c.sent] : 'x';
          if (::send(c.fd, &ch, 1, MSG_NOSIGNAL) == 1) ++c.sent;
        }
    }
  }
  for (auto& c : conns)
    if (c.fd >= 0) ::close(c.fd);
  std::printf("{\"mode\":\"hold\",\"idle\":%d,\"slow\":%d,\"opened\":%ld,\"closedByServer\":%ld}\n", idle, slow, opened,
              closed_by_server);
  return 0;
}

// One request on a connection (opened anew when needed); answers the status, 0 when none came.
int ask(int& fd, const char* source, int port, const std::string& request, Clock::time_point give_up) {
  if (fd < 0) {
    fd = open_from(source, port);
    if (fd < 0) return 0;
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, 1000);
  }
  if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    ::close(fd);
    fd = -1;
    return 0;
  }
  std::string in;
  int status = 0;
  while (Clock::now() < give_up) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    char buf[4096];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    in.append(buf, static_cast<size_t>(n));
    auto head_end = in.find("\r\n\r\n");
    if (head_end == std::string::npos) continue;
    auto cl = in.find("Content-Length: ");
    size_t len = cl == std::string::npos ? 0 : std::strtoul(in.c_str() + cl + 16, nullptr, 10);
    if (in.size() >= head_end + 4 + len) {
      status = std::atoi(in.c_str() + 9);
      break;
    }
  }
  if (status == 0 || in.find("Connection: close") != std::string::npos) {
    ::close(fd);
    fd = -1;
  }
  return status;
}

// Answer counts as JSON members: "200":12,"429":3
void print_counts(const std::map<int, long>& counts) {
  bool first = true;
  for (const auto& [s, n] : counts) {
    std::printf("%s\"%d\":%ld", first ? "" : ",", s, n);
    first = false;
  }
}

int logins(int port, int clients, int seconds) {
  std::mutex m;
  std::map<int, long> statuses;
  std::vector<std::thread> threads;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  const std::string body = R"({"email":"owner@victim.example","password":"wrong-password"})";
  const std::string request =
      "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
      "Content-Length: " +
      std::to_string(body.size()) + "\r\n\r\n" + body;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      const std::string source = "127.0.2." + std::to_string(i % 250 + 1);
      int fd = -1;
      while (Clock::now() < end) {
        const int status = ask(fd, source.c_str(), port, request, end + std::chrono::seconds(5));
        std::lock_guard<std::mutex> g(m);
        ++statuses[status];
      }
      if (fd >= 0) ::close(fd);
    });
  for (auto& t : threads) t.join();
  std::printf("{\"mode\":\"logins\",\"clients\":%d,\"answers\":{", clients);
  print_counts(statuses);
  std::printf("}}\n");
  return 0;
}

std::string sign_in_request(const std::string& forwarded_for, const std::string& email, const std::string& password) {
  const std::string body = "{\"email\":\"" + email + "\",\"password\":\"" + password + "\"}";
  return "POST /api/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-Forwarded-For: " +
         forwarded_for + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

int prefix_flood(int port, int clients, int seconds, const std::string& email, const std::string& password) {
  std::mutex m;
  std::map<int, long> flood, owner;
  std::vector<double> owner_ms;
  std::vector<std::thread> threads;
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      int fd = -1;
      for (long round = 0; Clock::now() < end; ++round) {
        char from[64];
        std::snprintf(from, sizeof from, "2001:db8:bad:1:%x:%lx::1", i + 1, round % 65536);
        const auto request =
            sign_in_request(from, "guess" + std::to_string(round) + "@flood.example", "wrong-password");
        int status = ask(fd, "127.0.0.1", port, request, end + std::chrono::seconds(5));
        std::lock_guard<std::mutex> g(m);
        ++flood[status];
      }
      if (fd >= 0) ::close(fd);
    });
  std::thread owner_thread([&] {
    int fd = -1;
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the flood first
    while (Clock::now() < end) {
      const auto start = Clock::now();
      int status = ask(fd, "127.0.0.1", port, sign_in_request("2001:db8:600d:1::7", email, password),
                       end + std::chrono::seconds(5));
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      {
        std::lock_guard<std::mutex> g(m);
        ++owner[status];
        owner_ms.push_back(ms);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (fd >= 0) ::close(fd);
  });
  for (auto& t : threads) t.join();
  owner_thread.join();
  std::sort(owner_ms.begin(), owner_ms.end());
  auto pick = [&](double q) {
    return owner_ms.empty() ? 0.0 : owner_ms[std::min(owner_ms.size() - 1, static_cast<size_t>(q * owner_ms.size()))];
  };
  std::printf("{\"mode\":\"prefix\",\"clients\":%d,\"flood\":{", clients);
  print_counts(flood);
  std::printf("},\"owner\":{");
  print_counts(owner);
  std::printf("},\"ownerP50Ms\":%.1f,\"ownerP99Ms\":%.1f,\"ownerMaxMs\":%.1f}\n", pick(0.5), pick(0.99),
              owner_ms.empty() ? 0.0 : owner_ms.back());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 7 && std::strcmp(argv[2], "prefix") == 0)
    return prefix_flood(std::atoi(argv[1]), std::atoi(argv[3]), std::atoi(argv[4]), argv[5], argv[6]);
  if (argc >= 6 && std::strcmp(argv[2], "hold") == 0)
    return hold(std::atoi(argv[1]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
  if (argc >= 5 && std::strcmp(argv[2], "logins") == 0)
    return logins(std::atoi(argv[1]), std::atoi(argv[3]), std::atoi(argv[4]));
  std::fprintf(stderr,
               "usage: zk_bench_crowd PORT hold IDLE SLOW SECONDS | PORT logins CLIENTS SECONDS | "
               "PORT prefix CLIENTS SECONDS EMAIL PASSWORD\n");
  return 2;
}
