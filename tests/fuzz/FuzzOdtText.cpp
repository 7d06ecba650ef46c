// OpenDocument texts as text: a hostile zip or flat document (the input
// itself) and hostile XML in a well-formed package (the input as
// content.xml and, after the file separator, as styles.xml).
#include "FilterChecks.h"
#include "FuzzSupport.h"
#include "OdtText.h"
#include "ZipParts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  int32_t reason = 0;
  filters::TextBuilder direct(4096);
  filters::OdtToText(raw, direct, reason);
  fuzz_filters::CheckText(direct);

  const std::vector<std::string> parts = fuzz::SplitFiles(data, size, 2);
  const std::string package = fuzz_filters::ZipOf({{"content.xml", parts[0]}, {"styles.xml", parts[1]}});
  if (package.empty()) return 0;
  filters::TextBuilder out(4096);
  filters::OdtToText(package, out, reason);
  fuzz_filters::CheckText(out);
  return 0;
}
