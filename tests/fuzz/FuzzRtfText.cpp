// RTF documents as text: the input as a file given to unrtf (run as the
// product runs it) and its HTML read by the web page reader.
#include "FilterChecks.h"
#include "FuzzSupport.h"
#include "RtfText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WorkFolder() + "/document.rtf";
  // Most inputs should be RTF, so that unrtf gets to read them.
  std::string rtf(reinterpret_cast<const char*>(data), size);
  if (rtf.rfind("{\\rtf", 0) != 0) rtf = "{\\rtf1 " + rtf;
  fuzz::WriteFile(path, rtf);
  filters::TextBuilder out(4096);
  filters::ReadRtfFile(path, out);
  fuzz_filters::CheckText(out);
  return 0;
}
