#include "launcher/LauncherCore.h"

namespace launcher {
namespace {

const char* EventLine(ChangeCode code) {
  switch (code) {
    case ChangeCode::ConfigChanged: return "Current configuration has changed\r\n";
    case ChangeCode::Arrival: return "Device arrival\r\n";
    case ChangeCode::QueryRemove: return "Device query remove\r\n";
    case ChangeCode::QueryRemoveFailed: return "Device query remove failed (canceled)\r\n";
    case ChangeCode::RemovePending: return "Device remove pending\r\n";
    case ChangeCode::RemoveComplete: return "Device removal complete\r\n";
    case ChangeCode::TypeSpecific: return "Device specific event\r\n";
    default: return "Unknown event type\r\n";
  }
}

bool HasDescription(ChangeCode code) {
  return code != ChangeCode::ConfigChanged && code != ChangeCode::Unknown && code != ChangeCode::NodesChanged;
}

// A path goes into the log on one line: a line break in a folder name must
// not look like a line of the launcher's own.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
  return out;
}

std::string Description(const DeviceEvent& e) {
  switch (e.kind) {
    case DeviceKind::None: return {};
    case DeviceKind::Oem: return "Device type: OEM\r\n";
    case DeviceKind::Port: return "Device type: port\r\n";
    case DeviceKind::Other: return "Device type: unknown\r\n";
    case DeviceKind::Volume: break;
  }
  std::string text = "Device type: logical volume\r\n";
  text += "Volume = " + (e.volume.empty() ? std::string("(no local path)") : OneLine(e.volume)) + "\r\n";
  text += e.mediaOnly ? "Change affects media only.\r\n" : "Change affects entire drive.\r\n";
  text += e.network ? "Logical volume is a network volume.\r\n" : "Logical volume is not a network volume.\r\n";
  return text;
}

}  // namespace

std::string LauncherCore::EventEntry(const DeviceEvent& event, const std::string& timeOfDay) {
  std::string entry = "\r\nDevice Change at " + timeOfDay + ": " + EventLine(event.code);
  if (HasDescription(event.code)) entry += Description(event);
  return entry;
}

void LauncherCore::Log(const std::string& text) {
  if (logging_) host_.AppendLog(text);
}

void LauncherCore::Start(const std::optional<std::array<uint16_t, 4>>& transferVersion) {
  logging_ = transferVersion && (*transferVersion)[3] != 0;
  if (logging_) host_.ResetLog();
  // Nothing is logged about a start for a Quillet that was already there.
  if (!host_.IsTransferRunning() && host_.IsDeviceConnected()) host_.StartTransfer({});
}

void LauncherCore::OnDeviceChange(const DeviceEvent& event) {
  if (event.code == ChangeCode::NodesChanged) return;
  Log(EventEntry(event, host_.TimeOfDay()));
  if (event.kind != DeviceKind::Volume) return;
  if (event.code == ChangeCode::Arrival) OnVolumeArrival(event);
  else if (event.code == ChangeCode::RemoveComplete) OnVolumeRemoval(event);
}

void LauncherCore::OnVolumeArrival(const DeviceEvent& event) {
  if (event.mediaOnly) {
    if (!event.volume.empty() && host_.IsTransferRunning())
      host_.StartTransfer({kMediaChangeSwitch, event.volume});
    return;
  }
  if (logging_) host_.Beep();
  if (host_.IsTransferRunning()) {
    Log("QLT is running, informing it of device change.\r\n");
    host_.StartTransfer({kDeviceChangeSwitch});
    return;
  }
  // Any volume may be the Quillet: the device library alone decides.
  if (!host_.IsDeviceConnected()) {
    Log("QL is not connected.\r\n");
    return;
  }
  Log("QLT is not running, and device is connected.\r\n");
  if (!host_.StartTransfer({})) {
    Log("Attempt to start QLT failed.\r\n");
    return;
  }
  Log("QLT was started successfully.\r\n");
  // The desktops give no other program a say over what they do with a new
  // drive, so the launcher leaves it to them and says so.
  Log("AutoPlay of " + (event.volume.empty() ? std::string("the new volume") : OneLine(event.volume)) +
      " is left to the desktop: it offers no per-drive cancel.\r\n");
}

void LauncherCore::OnVolumeRemoval(const DeviceEvent& event) {
  if (event.mediaOnly) {
    if (!event.volume.empty() && host_.IsTransferRunning())
      host_.StartTransfer({kMediaChangeSwitch, "!" + event.volume});
    return;
  }
  if (host_.IsTransferRunning()) {
    Log("QLT is running, informing it of device change.\r\n");
    host_.StartTransfer({kDeviceChangeSwitch});
  }
}

}  // namespace launcher
