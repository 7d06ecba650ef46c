// Firmware and software updates.
#include "app/CQLUI.h"

namespace app {

// Filled in by the update tool.
void CQLUI::CheckFirmwareRequired() {}

}  // namespace app
