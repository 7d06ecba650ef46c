// Word packages as text: a hostile zip (the input itself) and hostile XML in
// a well-formed package (the input as word/document.xml and, after the file
// separator, as word/footnotes.xml).
#include <zip.h>

#include "DocxText.h"
#include "FilterChecks.h"
#include "FuzzSupport.h"

namespace {

std::string Package(const std::string& document, const std::string& footnotes) {
  const std::string path = fuzz::WorkFolder() + "/package.docx";
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return {};
  for (const auto& [name, content] : {std::pair<const char*, const std::string&>{"word/document.xml", document},
                                      {"word/footnotes.xml", footnotes}}) {
    zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
    if (source && zip_file_add(zip, name, source, 0) < 0) zip_source_free(source);
  }
  if (zip_close(zip) != 0) {
    zip_discard(zip);
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  filters::TextBuilder direct(4096);
  filters::DocxToText(raw, direct);
  fuzz_filters::CheckText(direct);

  const std::vector<std::string> parts = fuzz::SplitFiles(data, size, 2);
  const std::string package = Package(parts[0], parts[1]);
  if (package.empty()) return 0;
  filters::TextBuilder out(4096);
  filters::DocxToText(package, out);
  fuzz_filters::CheckText(out);
  return 0;
}
