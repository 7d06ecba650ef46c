// CvPdf.so: PDF documents as UTF-8 text, read by the helper cvpdftext in
// the program folder.
#include "FilterEntry.h"
#include "PdfText.h"
#include "device/FilterPlugin.h"

FILTER_EXPORT int32_t FilterFile(const char* path, char* buffer, uint32_t bufferSize, uint32_t* count,
                                 int32_t* reserved, const void*, int32_t, int32_t) {
  return filters::RunFilterWithReason(path, buffer, bufferSize, count, reserved,
                                      [](const std::string& p, filters::TextBuilder& out, int32_t& reason) {
                                        return filters::ReadPdfFile(p, filters::OwnFolder(), out, reason);
                                      });
}
