/*
 * Starts one program with its standard output on a pipe, reads the pipe until it ends, the time
 * runs out or the output grows too large, then reaps the child. Leaving the read loop while `open`
 * is still true is what marks the child for SIGKILL, so a stopped child never reports an exit
 * code.
 */
#include "ChildProgram.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace filters {

ChildResult RunForOutput(const std::vector<std::string>& argv, std::string& output, size_t outputLimit,
                         int timeoutMs) {
  ChildResult result;
  output.clear();
  if (argv.empty()) return result;
  int pipeEnds[2];
  // O_CLOEXEC keeps both raw pipe ends out of the child; the copy dup2 makes on its standard
  // output stays open across exec.
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its own write end, or read would never see the end of the output.
  close(pipeEnds[1]);
  if (spawned != 0) {
    close(pipeEnds[0]);
    return result;
  }
  result.started = true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  char buffer[65536];
  bool open = true, killed = false;
  while (open) {
    // Recomputed each round from a fixed deadline, so neither a signal nor a trickle of output
    // extends the time.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{pipeEnds[0], POLLIN, 0};
    int ready = poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      open = false;
      break;
    }
    output.append(buffer, static_cast<size_t>(n));
    if (output.size() > outputLimit) {
      result.tooLarge = true;
      break;
    }
  }
  close(pipeEnds[0]);
  if (open) {
    kill(pid, SIGKILL);
    killed = true;
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!killed && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  result.finished = result.exitCode == 0;
  return result;
}

}  // namespace filters
