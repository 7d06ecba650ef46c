// CvPdf.so: PDF documents as UTF-8 text, read by the helper cvpdftext in
// the program folder, and the numbers printed on its first pages.
#include <vector>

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

FILTER_EXPORT int32_t FilterPageNumbers(const char* path, int32_t* numbers, uint32_t capacity, uint32_t* count) {
  if (!path || !numbers || !count) return 0;
  *count = 0;
  try {
    std::vector<long> printed;
    if (!filters::ReadPdfPageNumbers(path, filters::OwnFolder(), printed)) return 0;
    for (long number : printed) {
      if (*count == capacity) break;
      numbers[(*count)++] = static_cast<int32_t>(number);
    }
    return 1;
  } catch (...) {  // out of memory: a failure, never an exception across the C edge
    return 0;
  }
}
