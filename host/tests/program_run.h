// Runs a program for a test: exactly the environment given, standard input empty, its output kept in files of a
// working folder and read back once it has ended.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/tests/test_files.h"

namespace zk::test {

struct ProgramRun {
  int status = -1;  // the exit status; -1 when it could not start or ended by a signal
  std::string out, err;
};

// argv[0] is looked up on PATH when it has no slash.
inline ProgramRun run_program(std::vector<std::string> argv, std::vector<std::string> env,
                              const std::filesystem::path& work) {
  std::vector<char*> args, envp;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::filesystem::path out = work / "stdout", err = work / "stderr";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ProgramRun result;
  pid_t pid = -1;
  if (posix_spawnp(&pid, args[0], &files, nullptr, args.data(), envp.data()) == 0) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&files);
  result.out = read_file(out);
  result.err = read_file(err);
  return result;
}

}  // namespace zk::test
