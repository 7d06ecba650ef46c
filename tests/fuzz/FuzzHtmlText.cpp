// Web pages (and the HTML that RTF documents become) as text: hostile markup,
// declared and undeclared encodings. The text must be valid UTF-8 with no
// blank at a line's start or end, and the limit must hold.
#include "FuzzSupport.h"
#include "FilterChecks.h"
#include "HtmlText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  for (bool breakEndsParagraph : {false, true}) {
    filters::TextBuilder out(4096);
    filters::HtmlOptions options;
    options.breakEndsParagraph = breakEndsParagraph;
    filters::HtmlToText(page, out, options);
    fuzz_filters::CheckText(out);
  }
  return 0;
}
