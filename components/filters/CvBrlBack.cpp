// CvBrlBack.so: ASCII braille back-translated to print by the braille
// translator in the engine folder below the program folder.
#include "BrailleText.h"
#include "FilterEntry.h"
#include "device/FilterPlugin.h"

FILTER_EXPORT int32_t FilterFile(const char* path, char* buffer, uint32_t bufferSize, uint32_t* count,
                                 int32_t* reserved, const void*, int32_t, int32_t) {
  return filters::RunFilter(path, buffer, bufferSize, count, reserved,
                            [](const std::string& p, filters::TextBuilder& out) {
                              return filters::BackTranslateFile(p, filters::EngineFolderOf(filters::OwnFolder()), out);
                            });
}
