/*
 * Starts child programs with posix_spawn and collects their exit state with waitpid. RunProcess
 * chains the other functions: start, wait up to the limit, and kill when the wait gave no code. A
 * child started with StartProcess alone stays a zombie after its end until WaitForProcess or
 * KillProcess reaps it.
 */
#include "platform/Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

int StartProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> args;
  // The pointers lead into argv's own strings, so argv must stay unchanged until the spawn call
  // returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (options.quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else if (!options.outputFile.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Duplicating descriptor 1 lets both streams share one file offset; two separate opens would
    // overwrite each other's output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (!options.workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str());
  }
  pid_t pid = -1;
  int rc = options.searchPath
               ? posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ)
               : posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

std::optional<int> WaitForProcess(int pid, int timeoutMs) {
  if (pid <= 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    // A negative limit blocks here. Otherwise WNOHANG polls about every 10 ms, and a limit of 0
    // looks exactly once.
    pid_t r = waitpid(pid, &status, timeoutMs < 0 ? 0 : WNOHANG);
    if (r == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      // A child ended by SIGKILL (9) gives 137, as a shell would report it.
      if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
      continue;
    }
    if (r < 0 && errno != EINTR) return std::nullopt;
    if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void KillProcess(int pid) {
  if (pid <= 0) return;
  kill(pid, SIGKILL);
  int status = 0;
  // Reaps the killed child, so that no zombie is left.
  waitpid(pid, &status, 0);
}

std::optional<int> RunProcess(const std::vector<std::string>& argv, int timeoutMs,
                              const ProcessOptions& options) {
  int pid = StartProcess(argv, options);
  if (pid < 0) return std::nullopt;
  auto code = WaitForProcess(pid, timeoutMs);
  if (!code) KillProcess(pid);
  return code;
}

}  // namespace platform
