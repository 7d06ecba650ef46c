// cvpdftext FILE: the text of a PDF document on standard output, read with
// poppler. Exit codes: 0 read, 1 not a readable PDF, 2 wrong arguments,
// 3 it needs a password, 4 it has no text (pictures of pages only).
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <TextOutputDev.h>

#include "PdfLayout.h"
#include "PdfText.h"

namespace filters {
namespace {

// The helper's own memory bound: a hostile document fails here instead of
// pressing the whole machine.
constexpr rlim_t kMemoryBound = 2ull << 30;

// A word's characters (UCS-4 as the text device finds them) in UTF-8.
std::string Utf8(const Unicode* text, int length) {
  std::string out;
  out.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    uint32_t c = text[i];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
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

// poppler's own text device, the one pdftotext uses, gives the words of
// each page in reading order; the words are taken straight from it (a
// wrapper that also measures every character costs more than the reading).
PdfExit ExtractPdfText(const std::string& path, TextBuilder& out) {
  setErrorCallback([](ErrorCategory, Goffset, const char*) {});
  if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  PDFDoc doc(std::make_unique<GooString>(path));
  if (!doc.isOk()) return doc.getErrorCode() == errEncrypted ? kPdfPassword : kPdfUnreadable;
  TextOutputDev device(nullptr, false, 0, false, false);
  if (!device.isOk()) return kPdfUnreadable;
  std::vector<PdfPage> pages;
  bool anyText = false;
  const int count = doc.getNumPages();
  pages.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 1; i <= count; ++i) {
    pages.emplace_back();
    doc.displayPage(&device, i, 72, 72, 0, false, true, false);
    const std::unique_ptr<TextWordList> words = device.makeWordList();
    if (!words) continue;
    PdfPage& page = pages.back();
    page.reserve(static_cast<size_t>(words->getLength()));
    for (int w = 0; w < words->getLength(); ++w) {
      const TextWord* word = words->get(w);
      PdfWord pdfWord{Utf8(word->getChar(0), word->getLength()), 0, 0, 0, 0, word->getSpaceAfter()};
      word->getBBox(&pdfWord.left, &pdfWord.top, &pdfWord.right, &pdfWord.bottom);
      if (!anyText && pdfWord.text.find_first_not_of(' ') != std::string::npos) anyText = true;
      page.push_back(std::move(pdfWord));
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
