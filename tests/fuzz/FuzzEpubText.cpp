// EPUB books as text: a hostile zip (the input itself), and a well-formed
// zip whose container, package document and chapter are the input's three
// files (split at the file separator), so that references, the spine and
// the encryption list are all the input's.
#include "EpubText.h"
#include "FilterChecks.h"
#include "FuzzSupport.h"
#include "ZipParts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  int32_t reason = 0;
  filters::TextBuilder direct(4096);
  filters::EpubToText(raw, direct, reason);
  fuzz_filters::CheckText(direct);

  const std::vector<std::string> parts = fuzz::SplitFiles(data, size, 4);
  const std::string package = fuzz_filters::ZipOf({{"META-INF/container.xml", parts[0]},
                                                   {"OPS/book.opf", parts[1]},
                                                   {"OPS/a.xhtml", parts[2]},
                                                   {"META-INF/encryption.xml", parts[3]}});
  if (package.empty()) return 0;
  filters::TextBuilder out(4096);
  filters::EpubToText(package, out, reason);
  fuzz_filters::CheckText(out);
  return 0;
}
