// Markdown notes as text: any bytes are a note.
#include "FilterChecks.h"
#include "FuzzSupport.h"
#include "MarkdownText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t reason = 0;
  filters::TextBuilder out(4096);
  if (!filters::MarkdownToText(std::string(reinterpret_cast<const char*>(data), size), out, reason))
    fuzz::Fail("a note within the bound is always read");
  fuzz_filters::CheckText(out);
  return 0;
}
