#pragma once
// SIGTERM and SIGINT as a request to end the program (log-out, Ctrl+C): the
// handler only sets a flag, which the program's loops look at, so it ends
// the way Close does instead of dying in the middle of a write.
#include <atomic>

namespace platform {

// Installs the handlers once; later calls do nothing. Install them before
// any library (SDL) starts, so none puts a handler of its own in their place.
void InstallTerminationHandlers();

// Set once SIGTERM or SIGINT arrived.
const std::atomic<bool>& TerminationRequested();

}  // namespace platform
