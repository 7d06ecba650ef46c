// The header of a protected audio book: whatever the bytes, no read past
// them, and a title and description fit for the pane and the speech engine.
#include "AaHeader.h"
#include "FilterChecks.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  filters::AaInfo info;
  const bool read = filters::ParseAaHeader(data, size, info);
  if (!read && (!info.title.empty() || !info.description.empty())) fuzz::Fail("a refused header tells nothing");
  for (const std::string* text : {&info.title, &info.description}) {
    if (text->size() > 16384) fuzz::Fail("a value keeps to its limit");
    if (!fuzz_filters::IsValidUtf8(*text)) fuzz::Fail("a value is UTF-8");
    for (char c : *text)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) fuzz::Fail("no control character in a value");
  }
  return 0;
}
