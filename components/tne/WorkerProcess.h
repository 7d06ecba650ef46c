#pragma once
// Starting and stopping tne-worker processes. A worker is started with an
// argument vector (no shell) and its end of a socket pair; the other end,
// non-blocking and closed on exec, is TNE's.
#include <sys/types.h>

#include <string>

namespace tne {

struct WorkerProcess {
  pid_t pid = -1;
  int fd = -1;     // TNE's end of the socket
  int pidFd = -1;  // names the process for good, even once the program has reaped it
};

// The worker program beside this library; empty when it is missing.
std::string WorkerProgramPath();

// Starts the program; false when it could not be started.
bool StartWorker(const std::string& program, WorkerProcess& worker);

// Ends a worker at once, reaps it and closes its socket.
void StopWorker(WorkerProcess& worker);

}  // namespace tne
