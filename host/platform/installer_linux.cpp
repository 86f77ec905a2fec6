#include "host/platform/installer_linux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace zk {
namespace {

std::string system_error(std::string_view what, int err) { return std::string(what) + ": " + std::strerror(err); }

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Runs in the forked installer process before exec: only async-signal-safe calls.
[[noreturn]] void exec_installer(const char* path, char* const argv[], int report_fd) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGCHLD, SIG_DFL);
  int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) {
    dup2(null_fd, STDIN_FILENO);
    dup2(null_fd, STDOUT_FILENO);
    dup2(null_fd, STDERR_FILENO);
    if (null_fd > STDERR_FILENO) ::close(null_fd);
  }
  // The installer inherits none of the program's other descriptors (sockets, the web view's pipes).
#ifdef CLOSE_RANGE_CLOEXEC
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
  execv(path, argv);
  int err = errno;
  (void)!::write(report_fd, &err, sizeof err);
  _exit(127);
}

}  // namespace

std::vector<std::string> program_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t start = 0; start < raw.size();) {
    std::size_t end = raw.find('\0', start);
    if (end == std::string::npos) end = raw.size();
    args.emplace_back(raw.substr(start, end - start));
    start = end + 1;
  }
  if (!args.empty()) args.erase(args.begin());
  return args;
}

DetachedInstallerLauncher::DetachedInstallerLauncher(std::filesystem::path temp_dir,
                                                     std::vector<std::string> own_arguments)
    : temp_dir_(std::move(temp_dir)), own_arguments_(std::move(own_arguments)) {
  if (temp_dir_.empty()) {
    std::error_code ec;
    temp_dir_ = std::filesystem::temp_directory_path(ec);
    if (ec) temp_dir_ = "/tmp";
  }
}

std::optional<std::string> DetachedInstallerLauncher::install(std::string_view package,
                                                              const std::vector<std::string>& installer_args) {
  // A fresh file that no one else can have prepared: mkostemp creates it exclusively, readable by us alone.
  std::string path = (temp_dir_ / "zaykora-update-XXXXXX").string();
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return system_error("cannot create the installer file in " + temp_dir_.string(), errno);
  bool written = write_all(fd, package) && fchmod(fd, S_IRWXU) == 0;
  int write_errno = errno;
  if (::close(fd) != 0 && written) {
    written = false;
    write_errno = errno;
  }
  if (!written) {
    ::unlink(path.c_str());
    return system_error("cannot write the installer file " + path, write_errno);
  }

  // Everything the child needs is prepared before fork.
  std::vector<std::string> args{path};
  args.insert(args.end(), installer_args.begin(), installer_args.end());
  args.insert(args.end(), own_arguments_.begin(), own_arguments_.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The installer runs as a grandchild in its own session, so it outlives this program; the pipe closes on a
  // successful exec and carries errno otherwise.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    int err = errno;
    ::unlink(path.c_str());
    return system_error("cannot start the installer", err);
  }
  pid_t middle = fork();
  if (middle == 0) {
    ::close(report[0]);
    setsid();
    pid_t installer = fork();
    if (installer == 0) exec_installer(argv[0], argv.data(), report[1]);
    if (installer < 0) {
      int err = errno;
      (void)!::write(report[1], &err, sizeof err);
    }
    _exit(0);
  }
  int fork_errno = errno;
  ::close(report[1]);
  if (middle < 0) {
    ::close(report[0]);
    ::unlink(path.c_str());
    return system_error("cannot start the installer", fork_errno);
  }
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  int child_errno = 0;
  ssize_t got;
  do {
    got = ::read(report[0], &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got > 0) {
    ::unlink(path.c_str());
    return system_error("cannot start the installer", child_errno);
  }

  // The installer replaces this program: end at once, without running the other threads' cleanup.
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace zk
