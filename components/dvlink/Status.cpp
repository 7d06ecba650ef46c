/*
 * Builds the failure values that library operations return, each with an error number, a sub-code
 * and a text. Contract errors go through Fail, which takes its text from the caller or from
 * StandardText. Operating system errors go through SystemFail, which maps the errno with
 * PlatformErrorNumber, except that a lack of space goes to CardFull. The functions keep no state
 * between calls.
 */
#include "Status.h"

#include <cerrno>
#include <cstring>

namespace dvlink {

std::string StandardText(int code) {
  switch (code) {
    case DV_OK: return {};
    case DV_ERR_SYSTEM: return "A system error occurred.";
    case DV_ERR_LIBRARY: return "The device library failed.";
    case DV_ERR_NOT_INITIALIZED: return "DvLink not initialized.";
    case DV_ERR_NOT_CONNECTED: return "The Quillet is not connected.";
    case DV_ERR_BAD_PARAMETER: return "Bad parameter.";
    case DV_ERR_NOT_IMPLEMENTED: return "Function not implemented.";
    case DV_ERR_NOT_A_FILE: return "Function requires a file, but a folder was specified.";
    case DV_ERR_NOT_A_FOLDER: return "Function requires a folder, but a file was specified.";
    case DV_ERR_FOLDER_NOT_FOUND: return "Folder not found.";
    case DV_ERR_EXISTS: return "File/folder already exists.";
    case DV_ERR_OUTPUT_FOLDER: return "Quillet not connected, but local path defined through DV_SetOutputFolder";
    case DV_ERR_SIGNATURE: return "Filter signature required and does not match";
    case DV_ERR_OTHER_DEVICE: return "Unsupported non-OVR device";
    case DV_ERR_UNSUPPORTED_OS: return "Operating system not supported.";
    case DV_ERR_CANCELLED: return "The operation was cancelled.";
    case DV_ERR_BUFFER_TOO_SMALL: return "The list does not fit the buffer.";
    default: return "Unknown DvLink error.";
  }
}

// An empty `text` selects the standard text, so a caller cannot ask for a failure without one. The
// sub-code stays 0.
Status Fail(int code, std::string text) {
  Status s;
  s.code = code;
  s.text = text.empty() ? StandardText(code) : std::move(text);
  return s;
}

Status NotAFile(const std::string& name) {
  return Fail(DV_ERR_NOT_A_FILE, "Function requires a file, but a folder was specified: '" + name + "'.");
}

int PlatformErrorNumber(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DV_SUBCODE_DISK_FULL;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES:
    case EPERM: return 5;
    case ENOMEM: return 8;
    case EROFS: return 19;
    case ENODEV:
    case ENXIO:
    case ENOMEDIUM: return 21;
    case EBUSY: return 32;
    case EEXIST: return 80;
    case ENOTEMPTY: return 145;
    case ENAMETOOLONG: return 206;
    case EIO: return 1117;
    // Any errno not listed, 0 included, becomes 31.
    default: return 31;
  }
}

Status SystemFail(int err, const std::string& what) {
  // Keep this list in step with the DV_SUBCODE_DISK_FULL cases of PlatformErrorNumber: an errno
  // added only there would get that sub-code with a "what: reason" text. `what` is dropped here.
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return CardFull();
  Status s;
  s.code = DV_ERR_SYSTEM;
  s.subCode = PlatformErrorNumber(err);
  // Uses the errno passed in, not the global one, which later calls may have changed.
  s.text = what + ": " + std::strerror(err);
  return s;
}

Status CardFull() {
  Status s;
  s.code = DV_ERR_SYSTEM;
  s.subCode = DV_SUBCODE_DISK_FULL;
  s.text = "There is not enough space on the Quillet's flash card.";
  return s;
}

}  // namespace dvlink
