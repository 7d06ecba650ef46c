/*
 * Answers the launcher core's questions about this machine and carries out its requests through
 * the platform layer, the device library and the log file. The device check and the start of a
 * transfer both depend on the program folder: while it is empty, they return false without trying
 * anything. No answer is kept between calls, so each one describes the moment it was asked for.
 */
#include "launcher/SystemHost.h"

#include <cstdio>
#include <ctime>

#include "device/DeviceBinding.h"
#include "platform/Beep.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/SingleInstance.h"

namespace launcher {
namespace {

// The launcher shows no progress: the library's callback always goes on.
int32_t IgnoreProgress(int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }

}  // namespace

SystemHost::SystemHost(std::string programFolder, std::string logPath, std::function<void(int)> onStarted)
    : programFolder_(std::move(programFolder)), log_(std::move(logPath)), onStarted_(std::move(onStarted)) {}

std::string SystemHost::TransferPath() const { return programFolder_.empty() ? std::string() : programFolder_ + "/ql"; }

bool SystemHost::IsTransferRunning() { return platform::IsInstanceRunning(platform::kTransferInstanceName); }

bool SystemHost::IsDeviceConnected() {
  if (programFolder_.empty()) return false;
  // Bound for this one check and freed right after it.
  device::DeviceBinding binding(programFolder_);
  if (!binding.Load()) return false;
  // The connection is asked for only after a successful initialisation. The result goes into a
  // variable because the library has to stay loaded until both calls are done.
  bool connected = binding.Initialize(IgnoreProgress, 0) != 0 && binding.IsConnected() != 0;
  binding.Unload();
  return connected;
}

bool SystemHost::StartTransfer(const std::vector<std::string>& args) {
  const std::string path = TransferPath();
  if (path.empty()) return false;
  // The program's own path comes first as argv[0]; each argument stays one element, so blanks in
  // it need no quoting.
  std::vector<std::string> argv{path};
  argv.insert(argv.end(), args.begin(), args.end());
  int pid = platform::StartProcess(argv);
  if (pid < 0) return false;
  // Calling an empty std::function would throw, hence the test.
  if (onStarted_) onStarted_(pid);
  return true;
}

void SystemHost::ResetLog() { log_.Reset(); }

void SystemHost::AppendLog(const std::string& text) {
  // The user data folder may not be there yet on a new account.
  std::string folder = log_.Path().substr(0, log_.Path().find_last_of('/'));
  if (!folder.empty() && !platform::IsDirectory(folder)) platform::MakeFolders(folder);
  log_.Append(text);
}

void SystemHost::Beep() { platform::Beep(); }

std::string SystemHost::TimeOfDay() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  snprintf(text, sizeof text, "%02i:%02i:%02i", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace launcher
