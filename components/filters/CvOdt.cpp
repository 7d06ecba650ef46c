// CvOdt.so: OpenDocument texts (.odt, .fodt) as UTF-8 text.
#include "FilterEntry.h"
#include "OdtText.h"
#include "device/FilterPlugin.h"

FILTER_EXPORT int32_t FilterFile(const char* path, char* buffer, uint32_t bufferSize, uint32_t* count,
                                 int32_t* reserved, const void*, int32_t, int32_t) {
  return filters::RunFilterWithReason(path, buffer, bufferSize, count, reserved, filters::ReadOdtFile);
}
