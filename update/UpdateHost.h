#pragma once
// What the update flows of the main window need from outside: the update
// tool, the device's firmware calls, the clock and the quit request. The
// program uses the real ones; tests stand in for them.
#include <string>

#include "device/UpdateTool.h"

namespace update {

class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  // A new update tool (none when it cannot be made); each is given back with ReleaseTool.
  virtual UpdateTool* CreateTool(UpdateMessageFunction show, void* context) = 0;
  virtual void ReleaseTool(UpdateTool* tool) = 0;
  // The connected device's firmware version as the program shows it; false when unknown.
  virtual bool FirmwareVersion(std::string& version) = 0;
  // Sends a firmware file to the device; false when the library refused it.
  virtual bool SendFirmware(const std::string& path) = 0;
  virtual void Sleep(int milliseconds) = 0;
};

}  // namespace update
