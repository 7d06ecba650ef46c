// Plain text of unknown encoding: detection and conversion whole and in
// pieces must agree and give valid UTF-8.
#include "FilterChecks.h"
#include "FuzzSupport.h"
#include "PlainText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const std::string whole = filters::ConvertToUtf8(raw);
  if (!fuzz_filters::IsValidUtf8(whole)) fuzz::Fail("converted text is UTF-8");
  filters::Utf8Converter converter(filters::DetectCharset(raw.data(), raw.size()));
  std::string pieces;
  for (size_t at = 0; at < raw.size(); at += 7) converter.Feed(raw.data() + at, std::min<size_t>(7, raw.size() - at), pieces);
  converter.Finish(pieces);
  if (pieces != whole) fuzz::Fail("piecewise conversion equals whole conversion");
  return 0;
}
