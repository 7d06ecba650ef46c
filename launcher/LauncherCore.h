#pragma once
// The launcher's decisions: what a device change means for ql. Events come
// in, actions go out through LauncherHost, so the rules are tested without
// processes, devices or a desktop.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "launcher/DeviceEvent.h"

namespace launcher {

// What the launcher asks of and does to the world around it.
class LauncherHost {
 public:
  virtual ~LauncherHost() = default;
  // Whether a ql holds its single-instance lock.
  virtual bool IsTransferRunning() = 0;
  // Binds the device library for one check: is a Quillet attached?
  virtual bool IsDeviceConnected() = 0;
  // Starts ql from the launcher's folder with the arguments, never waiting
  // for it; true when the process was created.
  virtual bool StartTransfer(const std::vector<std::string>& args) = 0;
  // The diagnostic log: empty it, append bytes as they are.
  virtual void ResetLog() = 0;
  virtual void AppendLog(const std::string& text) = 0;
  virtual void Beep() = 0;
  // The local time of day, "HH:MM:SS".
  virtual std::string TimeOfDay() = 0;
};

// The switches ql understands from the launcher.
inline constexpr char kDeviceChangeSwitch[] = "/devchange";
inline constexpr char kMediaChangeSwitch[] = "/mediachange";

class LauncherCore {
 public:
  explicit LauncherCore(LauncherHost& host) : host_(host) {}

  // At start: logging is on exactly when ql's version has a fourth number
  // other than 0 (no version readable: off); a fresh log is begun; a
  // Quillet already attached while ql is not running starts ql.
  void Start(const std::optional<std::array<uint16_t, 4>>& transferVersion);

  void OnDeviceChange(const DeviceEvent& event);

  bool Logging() const { return logging_; }

  // The event entry written at the start of a change (without the decision
  // lines), "\r\nDevice Change at HH:MM:SS: ..." and the record's description.
  static std::string EventEntry(const DeviceEvent& event, const std::string& timeOfDay);

 private:
  void Log(const std::string& text);
  void OnVolumeArrival(const DeviceEvent& event);
  void OnVolumeRemoval(const DeviceEvent& event);

  LauncherHost& host_;
  bool logging_ = false;
};

}  // namespace launcher
