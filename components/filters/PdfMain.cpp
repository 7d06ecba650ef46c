// cvpdftext FILE: the text of a PDF document on standard output, read with
// poppler. cvpdftext --page-numbers FILE: the numbers printed on its first
// pages, one line each (0 for a page without one). Exit codes: 0 read, 1 not
// a readable PDF, 2 wrong arguments, 3 it needs a password, 4 it has no text
// (pictures of pages only).
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <ErrorCodes.h>
#include <GlobalParams.h>
#include <PDFDoc.h>
#include <TextOutputDev.h>
#include <XRef.h>

#include "PdfLayout.h"
#include "PdfText.h"
#include "platform/TextPath.h"

namespace filters {
namespace {

// The helper's own memory bound: a hostile document fails here instead of
// pressing the whole machine.
constexpr rlim_t kMemoryBound = 2ull << 30;

// A word's characters (UCS-4 as the text device finds them) in UTF-8; a
// value that is no character becomes U+FFFD.
std::string Utf8(const Unicode* text, int length) {
  std::string out;
  out.reserve(static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    char32_t c = text[i];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    platform::AppendUtf8(out, c);
  }
  return out;
}

// The words of page `index` (from 1), with their boxes.
PdfPage ReadPage(PDFDoc& doc, TextOutputDev& device, int index) {
  PdfPage page;
  doc.displayPage(&device, index, 72, 72, 0, false, true, false);
  const std::unique_ptr<TextWordList> words = device.makeWordList();
  if (!words) return page;
  page.reserve(static_cast<size_t>(words->getLength()));
  for (int w = 0; w < words->getLength(); ++w) {
    const TextWord* word = words->get(w);
    PdfWord pdfWord{Utf8(word->getChar(0), word->getLength()), 0, 0, 0, 0, word->getSpaceAfter()};
    word->getBBox(&pdfWord.left, &pdfWord.top, &pdfWord.right, &pdfWord.bottom);
    page.push_back(std::move(pdfWord));
  }
  return page;
}

// A page label that is a plain number ("12"); 0 for any other ("iv", "A-3").
long LabelNumber(const GooString& label) {
  const std::string& text = label.toStr();
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stol(text);
}

std::unique_ptr<PDFDoc> OpenPdf(const std::string& path, PdfExit& exit) {
  setErrorCallback([](ErrorCategory, Goffset, const char*) {});
  if (!globalParams) globalParams = std::make_unique<GlobalParams>();
  auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(path));
  exit = doc->isOk() ? kPdfRead : doc->getErrorCode() == errEncrypted ? kPdfPassword : kPdfUnreadable;
  return doc;
}

}  // namespace

// Page labels, where the PDF has them, are its own numbering ("iv" for a
// preface page, then "1"); otherwise the numbers printed on the pages.
PdfExit ReadPrintedPageNumbers(const std::string& path, int pages, std::vector<long>& numbers) {
  PdfExit exit;
  const std::unique_ptr<PDFDoc> doc = OpenPdf(path, exit);
  if (exit != kPdfRead) return exit;
  const int count = std::min(pages, doc->getNumPages());
  numbers.assign(static_cast<size_t>(std::max(count, 0)), 0);
  // Without labels poppler makes each page's label its index from 1.
  const Object catalog = doc->getXRef()->getCatalog();
  const bool hasLabels = catalog.isDict() && catalog.dictLookup("PageLabels").isDict();
  bool labelled = false;
  for (int i = 0; hasLabels && i < count; ++i) {
    GooString label;
    if (!doc->getCatalog()->indexToLabel(i, &label)) break;
    numbers[static_cast<size_t>(i)] = LabelNumber(label);
    labelled = labelled || numbers[static_cast<size_t>(i)] != 0;
  }
  if (labelled) return kPdfRead;
  numbers.assign(numbers.size(), 0);
  TextOutputDev device(nullptr, false, 0, false, false);
  if (!device.isOk()) return kPdfUnreadable;
  for (int i = 0; i < count; ++i) numbers[static_cast<size_t>(i)] = PrintedPageNumber(ReadPage(*doc, device, i + 1));
  return kPdfRead;
}

// poppler's own text device, the one pdftotext uses, gives the words of
// each page in reading order; the words are taken straight from it (a
// wrapper that also measures every character costs more than the reading).
PdfExit ExtractPdfText(const std::string& path, TextBuilder& out) {
  PdfExit exit;
  const std::unique_ptr<PDFDoc> doc = OpenPdf(path, exit);
  if (exit != kPdfRead) return exit;
  TextOutputDev device(nullptr, false, 0, false, false);
  if (!device.isOk()) return kPdfUnreadable;
  std::vector<PdfPage> pages;
  bool anyText = false;
  const int count = doc->getNumPages();
  pages.reserve(static_cast<size_t>(std::max(count, 0)));
  for (int i = 1; i <= count; ++i) {
    pages.push_back(ReadPage(*doc, device, i));
    for (size_t w = 0; !anyText && w < pages.back().size(); ++w)
      anyText = pages.back()[w].text.find_first_not_of(' ') != std::string::npos;
  }
  if (!anyText) return kPdfNoText;
  LayPdfText(pages, out);
  return kPdfRead;
}

}  // namespace filters

int main(int argc, char** argv) {
  const bool pageNumbers = argc == 3 && std::string(argv[1]) == "--page-numbers";
  if (argc != 2 && !pageNumbers) return filters::kPdfUsage;
  rlimit bound{filters::kMemoryBound, filters::kMemoryBound};
  setrlimit(RLIMIT_AS, &bound);
  std::string text;
  if (pageNumbers) {
    std::vector<long> numbers;
    const filters::PdfExit result = filters::ReadPrintedPageNumbers(argv[2], filters::kPdfNumberedPages, numbers);
    if (result != filters::kPdfRead) return result;
    for (long number : numbers) text += std::to_string(number) + "\n";
  } else {
    filters::TextBuilder out(SIZE_MAX);
    const filters::PdfExit result = filters::ExtractPdfText(argv[1], out);
    if (result != filters::kPdfRead) return result;
    text = out.TakeText();
  }
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0
             ? filters::kPdfRead
             : filters::kPdfUnreadable;
}
