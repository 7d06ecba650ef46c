#pragma once
// The launcher's host on this machine: ql's lock, the device library bound
// for one check, ql started with an argument vector (never a shell), the log
// file and the bell.
#include <functional>
#include <string>

#include "launcher/LauncherCore.h"
#include "launcher/LauncherLog.h"

namespace launcher {

class SystemHost : public LauncherHost {
 public:
  // `programFolder` holds ql and DvLink.so; `onStarted` is told the id of
  // every started ql so the caller can reap it without waiting for it.
  SystemHost(std::string programFolder, std::string logPath, std::function<void(int)> onStarted);

  bool IsTransferRunning() override;
  bool IsDeviceConnected() override;
  bool StartTransfer(const std::vector<std::string>& args) override;
  void ResetLog() override;
  void AppendLog(const std::string& text) override;
  void Beep() override;
  std::string TimeOfDay() override;

  std::string TransferPath() const;

 private:
  std::string programFolder_;
  LauncherLog log_;
  std::function<void(int)> onStarted_;
};

}  // namespace launcher
