/*
 * Turns a device-library error into the text the user sees and a go-on or stop answer for the
 * caller. ShowDeviceError settles the code, fetches the library's text only where the wording
 * needs it, and shows what DeviceErrorText builds. The full-card test reads the library's last
 * error itself, so it must run before another library call can replace that error.
 */
#include "device/DeviceErrors.h"

#include "core/ProgramUtilities.h"

namespace device {

std::string DeviceErrorText(int code, int subCode, const std::string& libraryText) {
  switch (code) {
    case 0:
    case 15: return {};
    // Sub-code 112 gives "112", a line break and the library's text; sub-code 0 adds no number
    // line.
    case 1: return subCode != 0 ? std::to_string(subCode) + "\n" + libraryText : libraryText;
    case 2: return libraryText;
    case 3: return "DvLink not initialized.";
    case 4: return "The Quillet is not connected.";
    case 5: return "Bad parameter.";
    case 6: return "Function not implemented.";
    case 7: return "Function requires a file, but a folder was specified.";
    case 8: return "Function requires a folder, but a file was specified.";
    case 9: return "Folder not found.";
    case 10: return "File/folder already exists.";
    case 11: return "Quillet not connected, but local path defined through DV_SetOutputFolder";
    case 12: return "Filter signature required and does not match";
    case 13: return "Unsupported non-OVR device";
    case 14: return "Operating system not supported.";
    default: return "Unknown DvLink error.";
  }
}

int ShowDeviceError(DeviceBinding& binding, core::Prompter& prompter, const MessageMode& mode, int code,
                    int subCode, bool allowCancel) {
  // Resolved before the check below, so a last error of 0 or 15 also returns 1 without a box.
  if (code == -1) {
    int32_t sub = 0;
    code = binding.GetErrorNumber(sub);
    subCode = sub;
  }
  if (mode.quiet || code == 0 || code == 15) return 1;
  std::string libraryText;
  if (code == 1 || code == 2) binding.GetErrorMessage(libraryText);
  core::PromptOptions options;
  options.Buttons(allowCancel ? core::PromptButtons::OkCancel : core::PromptButtons::Ok).Foreground(mode.foreground);
  core::PromptResult answer =
      core::ProgramUtilities::ShowMessageBox(prompter, DeviceErrorText(code, subCode, libraryText), options);
  return answer == core::PromptResult::Cancel ? 0 : 1;
}

bool IsCardFull(DeviceBinding& binding) {
  int32_t sub = 0;
  // The left side fills sub before it is compared, and 112 counts only under error 1.
  return binding.GetErrorNumber(sub) == DV_ERR_SYSTEM && sub == DV_SUBCODE_DISK_FULL;
}

void ReportCardFull(core::Prompter& prompter) {
  core::ProgramUtilities::ShowMessageBox(prompter, "Flash Card is full.", core::PromptOptions().Foreground());
}

}  // namespace device
