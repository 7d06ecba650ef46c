/*
 * SIGTERM and SIGINT set one process-wide flag that callers read by reference; nothing here ends
 * the program, so its loops must poll the flag.
 */
#include "platform/Signals.h"

#include <csignal>

namespace platform {
namespace {

std::atomic<bool> g_terminationRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set inside a signal handler");

void OnTerminationSignal(int) { g_terminationRequested.store(true); }

}  // namespace

void InstallTerminationHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  // Restarts interrupted system calls such as read, which would otherwise fail with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

const std::atomic<bool>& TerminationRequested() { return g_terminationRequested; }

}  // namespace platform
