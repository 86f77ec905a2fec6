/*
 * Runs a throwaway cupsd from a temporary folder and plays a network printer on a loopback socket,
 * so a test can follow a job from queue to received bytes. start() writes the folder and its
 * configuration, then shares launch() with restart(), which reuses that folder after halt(). Tools
 * reach the scheduler through its Unix socket, so it has to be running first. A raw queue aimed at
 * device_uri() delivers to the serve() thread, which passes finished connections to next_job()
 * through a mutex-guarded deque.
 */
#include "host/tests/cups_test_scheduler.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <cups/cups.h>

extern char** environ;

namespace zk::testing {
namespace {

namespace fs = std::filesystem;

// Searches fixed folders rather than PATH, because an ordinary user's PATH often leaves out the
// sbin folders. The first executable match wins, and no match gives an empty string.
std::string find_program(const std::string& name) {
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/local/sbin", "/usr/local/bin"}) {
    const fs::path candidate = fs::path(dir) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// args borrows the character buffers of argv, which outlive the posix_spawn call, and ends with
// the null pointer that call requires. A result of -1 means no child; otherwise the caller has to
// reap the pid with waitpid.
pid_t spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

bool socket_answers(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

std::string PrivateCupsScheduler::cupsd_path() { return find_program("cupsd"); }

PrivateCupsScheduler::~PrivateCupsScheduler() { stop(); }

bool PrivateCupsScheduler::start(std::string& error) {
  const std::string cupsd = cupsd_path();
  if (cupsd.empty()) {
    error = "cupsd is not installed";
    return false;
  }
  std::string pattern = (fs::temp_directory_path() / "zk_cupsd_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    error = "mkdtemp failed";
    return false;
  }
  // Set as soon as the directory exists, so stop() removes it even if a later step fails. mkdtemp
  // creates it with mode 0700, which would shut other users out.
  folder_ = pattern;
  // The backend runs as the unprivileged "lp" user and must reach the spool files.
  ::chmod(folder_.c_str(), 0755);
  for (const char* sub : {"root", "spool", "tmp", "cache", "state", "log"}) {
    fs::create_directories(fs::path(folder_) / sub);
    ::chmod((fs::path(folder_) / sub).c_str(), 0755);
  }
  socket_ = folder_ + "/cups.sock";
  {
    // The enclosing block closes both streams, which flushes them to disk before launch() has
    // cupsd read them.
    std::ofstream files(folder_ + "/cups-files.conf");
    files << "ServerRoot " << folder_ << "/root\n"
          << "RequestRoot " << folder_ << "/spool\n"
          << "TempDir " << folder_ << "/tmp\n"
          << "CacheDir " << folder_ << "/cache\n"
          << "StateDir " << folder_ << "/state\n"
          << "AccessLog " << folder_ << "/log/access_log\n"
          << "ErrorLog " << folder_ << "/log/error_log\n"
          << "PageLog " << folder_ << "/log/page_log\n"
          << "FileDevice Yes\n"
          << "SystemGroup root\n";
    std::ofstream conf(folder_ + "/cupsd.conf");
    conf << "Listen " << socket_ << "\n"
         << "Listen 127.0.0.1:0\n"
         << "Browsing No\n"
         << "WebInterface No\n"
         << "DefaultAuthType None\n"
         << "LogLevel warn\n"
         << "JobRetryInterval 1\n"
         << "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
         << "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n";
  }
  return launch(error);
}

bool PrivateCupsScheduler::launch(std::string& error) {
  const std::string cupsd = cupsd_path();
  // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and not a parent that exits
  // after forking. launch() and halt() both wait on that pid.
  pid_ = spawn({cupsd, "-f", "-c", folder_ + "/cupsd.conf", "-s", folder_ + "/cups-files.conf"});
  if (pid_ < 0) {
    error = "could not start " + cupsd;
    return false;
  }
  for (int i = 0; i < 1000; ++i) {
    if (socket_answers(socket_)) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already reaped the child, so the pid is forgotten before halt() could signal
      // an unrelated process that reuses it.
      pid_ = -1;
      error = "cupsd exited at start; see " + folder_ + "/log/error_log";
      return false;
    }
    ::usleep(10000);
  }
  // 1000 rounds of 10 ms make the 10 s. pid_ stays set here, so halt() or stop() can still end the
  // slow cupsd.
  error = "cupsd did not answer within 10 s";
  return false;
}

void PrivateCupsScheduler::halt() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // The blocking wait ensures that cupsd is gone before stop() deletes its folder or restart()
    // launches another on the same socket.
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
}

bool PrivateCupsScheduler::restart(std::string& error) {
  halt();
  return launch(error);
}

void PrivateCupsScheduler::stop() {
  halt();
  if (!folder_.empty()) {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which matters because the
    // destructor comes through here.
    fs::remove_all(folder_, ignored);
    folder_.clear();
  }
}

void PrivateCupsScheduler::use_from_this_process() const {
  ::setenv("CUPS_SERVER", socket_.c_str(), 1);
  // The environment variable reaches child processes, while this call sets the server for libcups
  // in the calling thread.
  cupsSetServer(socket_.c_str());
}

bool PrivateCupsScheduler::run_tool(const std::vector<std::string>& argv, std::string& error) const {
  std::vector<std::string> command = argv;
  command[0] = find_program(argv[0]);
  if (command[0].empty()) {
    error = argv[0] + " is not installed";
    return false;
  }
  // The option goes right after the program: lpadmin -p q becomes /usr/sbin/lpadmin -h
  // <folder>/cups.sock -p q.
  command.insert(command.begin() + 1, {"-h", socket_});
  const pid_t pid = spawn(command);
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = argv[0] + " failed";
    return false;
  }
  return true;
}

bool PrivateCupsScheduler::add_raw_queue(const std::string& name, const std::string& device_uri,
                                         std::string& error) const {
  return run_tool({"lpadmin", "-p", name, "-E", "-v", device_uri}, error);
}

SocketPrinter::SocketPrinter() {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel choose a free port, which getsockname reads back below.
  address.sin_port = 0;
  ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::listen(listener_, 16);
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
  // Started last, because serve() uses the listener and the wake pipe at once.
  thread_ = std::thread([this] { serve(); });
}

SocketPrinter::~SocketPrinter() {
  // The byte makes the pipe readable, which ends either poll in serve(); without it join() would
  // wait on a thread blocked with no timeout.
  const char stop = 's';
  [[maybe_unused]] auto n = ::write(wake_[1], &stop, 1);
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

std::string SocketPrinter::device_uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }

void SocketPrinter::serve() {
  while (true) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents) return;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    ReceivedJob job;
    char buffer[65536];
    while (true) {
      pollfd in[2] = {{connection, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(in, 2, -1) < 0 && errno != EINTR) break;
      // Shutdown in the middle of a connection drops the partial job instead of queueing it.
      if (in[1].revents) {
        ::close(connection);
        return;
      }
      const ssize_t n = ::read(connection, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // Zero means the sender closed its side. A read error ends the job the same way, and a
      // connection that sent nothing is still queued with empty bytes.
      if (n <= 0) break;
      job.bytes.append(buffer, static_cast<std::size_t>(n));
      job.last_byte = std::chrono::steady_clock::now();
    }
    ::close(connection);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    arrived_.notify_all();
  }
}

std::optional<ReceivedJob> SocketPrinter::next_job(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate returns at once for a job that is already queued and filters out spurious
  // wakeups.
  if (!arrived_.wait_for(lock, timeout, [this] { return !jobs_.empty(); })) return std::nullopt;
  ReceivedJob job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

}  // namespace zk::testing
