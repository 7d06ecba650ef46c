#pragma once
// Starting and stopping tne-worker processes. A worker is started with an
// argument vector (no shell) and its end of a socket pair; the other end,
// non-blocking and closed on exec, is TNE's.
#include <sys/types.h>

#include <string>

namespace tne {

// The worker program beside this library; empty when it is missing.
std::string WorkerProgramPath();

// Starts the program; its process id, or -1 (then `fd` is untouched).
pid_t StartWorker(const std::string& program, int& fd);

// Ends a worker at once and reaps it; closes its socket.
void StopWorker(pid_t pid, int fd);

}  // namespace tne
