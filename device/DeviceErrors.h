#pragma once
// How the program words a failure of the device library for the user, and the
// full-card test that stops a batch. No wx: messages go through the Prompter
// that the caller (the main window) passes in.
#include <string>

#include "core/Prompter.h"
#include "device/DeviceBinding.h"

namespace device {

// How the main window shows messages just now.
struct MessageMode {
  bool quiet = false;       // quiet mode: device errors are not shown and count as OK
  bool foreground = false;  // the box must come to the foreground (a hand-off is running)
};

// The text shown for an error number; empty for 0 and 15 (nothing is shown).
// `libraryText` is the library's own text, used for codes 1 and 2.
std::string DeviceErrorText(int code, int subCode, const std::string& libraryText);

// Shows a device-library error. Code -1 takes the library's last error (and
// its sub-code). Returns 1 to go on and 0 when the user chose Cancel, which
// is offered only when `allowCancel` is set.
int ShowDeviceError(DeviceBinding& binding, core::Prompter& prompter, const MessageMode& mode, int code,
                    int subCode, bool allowCancel);

// True when the library's last failure was a full flash card (code 1, sub-code 112).
bool IsCardFull(DeviceBinding& binding);

// "Flash Card is full." with OK, brought to the foreground; shown in quiet
// mode too.
void ReportCardFull(core::Prompter& prompter);

}  // namespace device
