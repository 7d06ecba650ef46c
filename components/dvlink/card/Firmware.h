#pragma once
// Firmware files for the Quillet: text lines that begin with the line
// "QUILLET FIRMWARE" and a line "Version=a.b.c.d"; the payload follows. A sent
// firmware file waits on the card as ".quillet/firmware.pending" until the
// device is next disconnected, when the device installs it.
#include <string>

namespace dvlink {

std::string PendingFirmwarePath(const std::string& root);

// The version a firmware file carries; false when the file is not firmware.
bool ReadFirmwareVersion(const std::string& path, std::string& version);

// What the simulated device does when it is disconnected: installs a pending
// firmware (its version becomes the card's firmware) and removes the file.
// Returns false when nothing was pending; `version` is the installed version.
bool InstallPendingFirmware(const std::string& root, std::string& version);

}  // namespace dvlink
