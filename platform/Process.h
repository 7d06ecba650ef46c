#pragma once
// Starting other programs with an argument vector (never through a shell, so
// no file name can change what runs) and waiting for them with a time-out.
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessOptions {
  std::string workingFolder;  // empty: inherit
  bool searchPath = false;    // look argv[0] up in $PATH when it has no "/"
  bool quiet = false;         // send the child's stdout and stderr to /dev/null
  std::string outputFile;     // or else, when set: stdout and stderr into this file (made anew)
};

// Starts argv[0] with the arguments; returns the process id, or -1.
int StartProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Waits for a started process. The exit code (128 + signal when killed by a
// signal), or nothing when it is still running after timeoutMs (-1 waits for
// ever). A process that timed out is left running; KillProcess ends it.
std::optional<int> WaitForProcess(int pid, int timeoutMs);
void KillProcess(int pid);

// Starts and waits; nothing when it could not be started or timed out (a
// process that timed out is killed).
std::optional<int> RunProcess(const std::vector<std::string>& argv, int timeoutMs,
                              const ProcessOptions& options = {});

}  // namespace platform
