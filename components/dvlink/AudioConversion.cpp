#include "AudioConversion.h"

namespace dvlink {

Status ConvertAudio(const std::string& source, const DvSendOptions& /*options*/, CardWriter& out) {
  return CopyFileRange(source, 0, UINT64_MAX, out);
}

}  // namespace dvlink
