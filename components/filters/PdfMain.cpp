// cvpdftext FILE: the text of a PDF document on standard output, read with
// poppler. Exit codes: 0 read, 1 not a readable PDF, 2 wrong arguments,
// 3 it needs a password, 4 it has no text (pictures of pages only).
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include "PdfLayout.h"
#include "PdfText.h"

namespace filters {
namespace {

// The helper's own memory bound: a hostile document fails here instead of
// pressing the whole machine.
constexpr rlim_t kMemoryBound = 2ull << 30;

// poppler's own conversion opens iconv for every word, which costs more
// than reading the page: UTF-16 to UTF-8 is done here.
std::string Utf8(const poppler::ustring& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // half a pair
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

PdfExit ExtractPdfText(const std::string& path, TextBuilder& out) {
  poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_file(path));
  if (!doc) return kPdfUnreadable;
  if (doc->is_locked()) return kPdfPassword;
  std::vector<PdfPage> pages;
  bool anyText = false;
  const int count = doc->pages();
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<poppler::page> page(doc->create_page(i));
    pages.emplace_back();
    if (!page) continue;
    for (const poppler::text_box& box : page->text_list()) {
      const poppler::rectf r = box.bbox();
      PdfWord word{Utf8(box.text()), r.left(), r.top(), r.right(), r.bottom(), box.has_space_after()};
      for (char c : word.text)
        if (c != ' ') anyText = true;
      pages.back().push_back(std::move(word));
    }
  }
  if (!anyText) return kPdfNoText;
  LayPdfText(pages, out);
  return kPdfRead;
}

}  // namespace filters

int main(int argc, char** argv) {
  if (argc != 2) return filters::kPdfUsage;
  rlimit bound{filters::kMemoryBound, filters::kMemoryBound};
  setrlimit(RLIMIT_AS, &bound);
  filters::TextBuilder out(SIZE_MAX);
  const filters::PdfExit result = filters::ExtractPdfText(argv[1], out);
  if (result != filters::kPdfRead) return result;
  const std::string& text = out.Text();
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
             ? filters::kPdfRead
             : filters::kPdfUnreadable;
}
