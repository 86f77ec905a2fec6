#include "host/platform/installer_linux.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "common/io/full_write.h"
#include "common/io/unique_fd.h"

extern char** environ;

namespace zk {
namespace {

#ifndef MFD_EXEC
constexpr unsigned kMemfdExec = 0x0010U;  // Linux 6.3: ask for an executable memory file explicitly
#else
constexpr unsigned kMemfdExec = MFD_EXEC;
#endif

std::string system_error(std::string_view what, int err) { return std::string(what) + ": " + std::strerror(err); }

// Writes the whole package; on failure errno holds the cause (EIO for a write that took nothing), as the callers
// below report errno.
bool write_package(int fd, std::string_view data) {
  const std::error_code error = write_all(fd, data);
  if (error) errno = error.category() == std::generic_category() ? error.value() : EIO;
  return !error;
}

// Closes `fd` keeping errno as it was: the callers report the error that came before the close.
void close_keeping_errno(UniqueFd& fd) {
  const int err = errno;
  fd.reset();
  errno = err;
}

// An installer file descriptor above the standard ones (which the child replaces), or none with errno set.
UniqueFd above_standard_descriptors(UniqueFd fd) {
  if (fd.get() > STDERR_FILENO) return fd;
  UniqueFd moved(::fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  close_keeping_errno(fd);
  return moved;
}

// The package in a sealed memory file: nothing can change it once it is checked and started. None with errno set.
UniqueFd memory_file(std::string_view package) {
  UniqueFd fd(memfd_create("zaykora-update", MFD_CLOEXEC | MFD_ALLOW_SEALING | kMemfdExec));
  if (!fd && errno == EINVAL) fd.reset(memfd_create("zaykora-update", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!fd) return fd;
  if (!write_package(fd.get(), package) ||
      ::fcntl(fd.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close_keeping_errno(fd);
    return fd;
  }
  return above_standard_descriptors(std::move(fd));
}

// The package in a temporary file that is removed again before it starts: the open descriptor keeps it alive
// for the installer alone. None with `error` set.
UniqueFd unnamed_temp_file(const std::filesystem::path& dir, std::string_view package, std::string& error) {
  // A fresh file that no one else can have prepared: mkostemp creates it exclusively, readable by us alone.
  std::string path = (dir / "zaykora-update-XXXXXX").string();
  UniqueFd fd(mkostemp(path.data(), O_CLOEXEC));
  if (!fd) {
    error = system_error("cannot create the installer file in " + dir.string(), errno);
    return fd;
  }
  bool written = write_package(fd.get(), package) && fchmod(fd.get(), S_IRWXU) == 0;
  int err = errno;
  if (::close(fd.release()) != 0 && written) {
    written = false;
    err = errno;
  }
  // Read-only from here on: a program still open for writing cannot be run.
  UniqueFd exec_fd(written ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1);
  if (written && !exec_fd) err = errno;
  ::unlink(path.c_str());
  if (!exec_fd) {
    error = system_error("cannot write the installer file " + path, err);
    return exec_fd;
  }
  exec_fd = above_standard_descriptors(std::move(exec_fd));
  if (!exec_fd) error = system_error("cannot write the installer file " + path, errno);
  return exec_fd;
}

// Runs in the forked installer process before exec: only async-signal-safe calls.
[[noreturn]] void exec_installer(int installer_fd, char* const argv[], int report_fd) {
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
  // The installer inherits none of the program's other descriptors (sockets, the web view's pipes), only its own
  // file: a script's interpreter reads it again through /dev/fd.
  close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  ::fcntl(installer_fd, F_SETFD, 0);
  fexecve(installer_fd, argv, environ);
  int err = errno;
  (void)!::write(report_fd, &err, sizeof err);
  _exit(127);
}

// Starts the installer from `installer_fd` as a grandchild in its own session, so that it outlives this program.
// Answers 0 once it has started, else the errno of the failed start.
int start_detached(int installer_fd, std::vector<char*>& argv) {
  // The pipe closes on a successful exec and carries errno otherwise.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return errno;
  UniqueFd report_read(report[0]);
  UniqueFd report_write(report[1]);
  pid_t middle = fork();
  if (middle == 0) {
    // The child ends in _exit or exec, so it closes what it does not need by hand.
    ::close(report[0]);
    setsid();
    pid_t installer = fork();
    if (installer == 0) exec_installer(installer_fd, argv.data(), report[1]);
    if (installer < 0) {
      int err = errno;
      (void)!::write(report[1], &err, sizeof err);
    }
    _exit(0);
  }
  int fork_errno = errno;
  report_write.reset();
  if (middle < 0) return fork_errno;
  while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
  }
  int child_errno = 0;
  ssize_t got;
  do {
    got = ::read(report_read.get(), &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  return got > 0 ? child_errno : 0;
}

// The file system or the system's policy forbids running programs from there (noexec).
bool refused_to_run(int err) { return err == EACCES || err == EPERM; }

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
                                                     std::vector<std::string> own_arguments, Source source)
    : temp_dir_(std::move(temp_dir)), own_arguments_(std::move(own_arguments)), source_(source) {
  if (temp_dir_.empty()) {
    std::error_code ec;
    temp_dir_ = std::filesystem::temp_directory_path(ec);
    if (ec) temp_dir_ = "/tmp";
  }
}

Result<void> DetachedInstallerLauncher::install(std::string_view package,
                                                const std::vector<std::string>& installer_args) {
  // Everything the child needs is prepared before fork.
  std::vector<std::string> args{"zaykora-update"};
  args.insert(args.end(), installer_args.begin(), installer_args.end());
  args.insert(args.end(), own_arguments_.begin(), own_arguments_.end());
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  bool memory_refused = false;
  if (source_ == Source::kMemoryFirst) {
    UniqueFd fd = memory_file(package);
    if (fd) {
      int err = start_detached(fd.get(), argv);
      fd.reset();
      if (err == 0) {
        // The installer replaces this program: end at once, without running the other threads' cleanup.
        std::fflush(nullptr);
        std::_Exit(0);
      }
      if (!refused_to_run(err)) return failure(system_error("cannot start the installer", err));
      memory_refused = true;
    }
    // No memory files here, or they may not be run: the temporary folder is the other place.
  }

  std::string error;
  UniqueFd fd = unnamed_temp_file(temp_dir_, package, error);
  if (!fd) return failure(error);
  int err = start_detached(fd.get(), argv);
  fd.reset();
  if (err == 0) {
    std::fflush(nullptr);
    std::_Exit(0);
  }
  if (refused_to_run(err)) {
    return failure("cannot start the installer: this system does not allow programs to run from " +
                   std::string(memory_refused ? "memory or from " : "") + "the temporary folder " + temp_dir_.string() +
                   " (" + std::strerror(err) + ")");
  }
  return failure(system_error("cannot start the installer", err));
}

}  // namespace zk
