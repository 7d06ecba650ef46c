#pragma once
// The outcome of one library operation: an error number of the contract, its
// sub-code and the library's own text. Entry points turn it into the last
// error that DV_GetErrorNumber and DV_GetErrorMessage report.
#include <string>

#include "device/DvLink.h"

namespace dvlink {

struct Status {
  int code = DV_OK;
  int subCode = 0;
  std::string text;

  bool ok() const { return code == DV_OK; }
  static Status Ok() { return {}; }
};

// A failure with the contract's standard text for the code, or `text`.
Status Fail(int code, std::string text = {});
// Error 7 naming the folder that was given where a file belongs.
Status NotAFile(const std::string& name);
// A failure of the operating system: error 1, the platform number for the
// errno as sub-code and "what: reason" as text.
Status SystemFail(int err, const std::string& what);
// The card is full: error 1, sub-code 112.
Status CardFull();

// The platform number that callers know for an errno (ENOSPC is 112).
int PlatformErrorNumber(int err);
// The standard text of an error number; empty for 0.
std::string StandardText(int code);

}  // namespace dvlink
