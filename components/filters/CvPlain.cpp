// CvPlain.so: plain text in any common encoding, as UTF-8.
#include "FilterEntry.h"
#include "PlainText.h"
#include "device/FilterPlugin.h"

FILTER_EXPORT int32_t FilterFile(const char* path, char* buffer, uint32_t bufferSize, uint32_t* count,
                                 int32_t* reserved, const void*, int32_t, int32_t) {
  return filters::RunFilter(path, buffer, bufferSize, count, reserved, filters::ReadPlainTextFile);
}
