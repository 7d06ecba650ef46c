// Filtering documents with the staged plug-ins: the time of a 5 MB Word
// document against unzip and xmllint reading its document part, of a
// 300-page PDF against pdftotext, of an EPUB book against unzip and
// xmllint reading its chapters, and the peak memory of filtering an 8 MiB
// text.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/common/SendBench.h"
#include "device/FilterPlugin.h"
#include "support/DocumentFixtures.h"

namespace {

namespace fs = std::filesystem;

// Filters one file into a buffer of bufferSize; the count, or -1.
long long Filter(const std::string& plugin, const std::string& path, uint32_t bufferSize) {
  void* handle = dlopen((std::string(QUILLET_STAGE_DIR) + "/" + plugin).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return -1;
  auto filter = reinterpret_cast<FilterFileFunction>(dlsym(handle, FILTER_ENTRY_NAME));
  std::unique_ptr<char[]> buffer(new char[bufferSize]);  // untouched until the filter writes
  uint32_t count = 0;
  int32_t reserved = 0;
  long long result = filter && filter(path.c_str(), buffer.get(), bufferSize, &count, &reserved, nullptr, 0, 0)
                         ? static_cast<long long>(count)
                         : -1;
  dlclose(handle);
  return result;
}

// Words drawn at random, so the package compresses like a real document.
std::string MakeBody(size_t packedTarget, std::mt19937& random) {
  static const char* kWords[] = {"the", "report", "quarter", "caf\xC3\xA9", "sales", "rose", "customers", "and",
                                 "of", "in", "growth", "team", "budget", "plan", "market", "year", "braille",
                                 "reader", "device", "summary", "note", "table", "figure", "result"};
  std::string body;
  // This XML packs to about an eighth of its size.
  while (body.size() < packedTarget * 8) {
    body += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:rPr><w:lang w:val=\"en-GB\"/></w:rPr><w:t>";
    for (int w = 0; w < 40; ++w) {
      body += kWords[random() % (sizeof kWords / sizeof *kWords)];
      body += w == 39 ? "." : " ";
    }
    body += "</w:t></w:r></w:p>";
    if (random() % 20 == 0)
      body += "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>" + std::to_string(random()) +
              "</w:t></w:r></w:p></w:tc><w:tc><w:p><w:r><w:t>" + std::to_string(random()) +
              "</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  }
  return body;
}

const char* RandomWord(std::mt19937& random) {
  static const char* kWords[] = {"the", "mill", "river", "flour", "wheel", "stones", "village", "and", "of", "in",
                                 "winter", "bridge", "cooperative", "sacks", "grain", "spring", "water", "gate"};
  return kWords[random() % (sizeof kWords / sizeof *kWords)];
}

// A PDF of `pages` pages of running text in a standard font (nothing
// embedded), about 48 lines a page, written as the PDF format lays it out.
void WritePdf(const std::string& path, int pages, std::mt19937& random) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "",
                                      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (int p = 0; p < pages; ++p) {
    std::string content = "BT /F1 11 Tf 14 TL 72 760 Td\n";
    for (int line = 0; line < 48; ++line) {
      content += "(";
      for (int w = 0; w < 11; ++w) content += std::string(RandomWord(random)) + (w == 10 ? "" : " ");
      content += line % 8 == 7 ? ".) '\n() '\n" : ") '\n";
    }
    content += "ET\n";
    const size_t contentNumber = objects.size() + 2;
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(contentNumber) + " 0 R >>");
    kids += std::to_string(objects.size()) + " 0 R ";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(pdf.data(), 1, pdf.size(), f);
    std::fclose(f);
  }
}

// An EPUB book of `chapters` chapters of some 200 paragraphs each.
void WriteEpub(const std::string& path, int chapters, std::mt19937& random) {
  std::vector<std::pair<std::string, std::string>> parts = {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
       "<rootfiles><rootfile full-path=\"OPS/book.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
       "</container>"}};
  std::string manifest, spine;
  for (int c = 0; c < chapters; ++c) {
    const std::string id = "ch" + std::to_string(c);
    manifest += "<item id=\"" + id + "\" href=\"" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"" + id + "\"/>";
    std::string xhtml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
                        "<head><title>" + id + "</title></head><body><h1>Chapter " + std::to_string(c + 1) + "</h1>";
    for (int p = 0; p < 200; ++p) {
      xhtml += "<p>";
      for (int w = 0; w < 60; ++w) xhtml += std::string(RandomWord(random)) + (w == 59 ? "." : " ");
      xhtml += "</p>";
    }
    parts.push_back({"OPS/" + id + ".xhtml", xhtml + "</body></html>"});
  }
  parts.push_back({"OPS/book.opf",
                   "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
                   "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>The Mill</dc:title></metadata>"
                   "<manifest>" + manifest + "</manifest><spine>" + spine + "</spine></package>"});
  testing_support::WriteZip(path, parts);
}

// The best of three rounds of the filter and of the reference command.
void Compare(const char* what, const std::string& plugin, const std::string& path, std::vector<std::string> reference,
             const char* referenceName, double goal) {
  double filterBest = 1e9, referenceBest = 1e9;
  long long count = 0;
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    count = Filter(plugin, path, 256u << 20);
    filterBest = std::min(filterBest, bench::Seconds(start));
    start = std::chrono::steady_clock::now();
    bench::Run(reference);
    referenceBest = std::min(referenceBest, bench::Seconds(start));
  }
  std::printf("%s, %s (%lld bytes of text)   %7.3f s\n", plugin.c_str(), what, count, filterBest);
  std::printf("reference %s      %7.3f s\n", referenceName, referenceBest);
  std::printf("ratio %.2f (goal <= %.1f)\n", filterBest / referenceBest, goal);
}

}  // namespace

int main(int argc, char** argv) {
  // Child mode: filter one file (for the memory measurement).
  if (argc == 5 && std::string(argv[1]) == "--filter")
    return Filter(argv[2], argv[3], static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10))) >= 0 ? 0 : 1;

  const fs::path dir = fs::temp_directory_path() / ("filters_bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  std::mt19937 random(14);

  // A Word document of about 5 MB.
  const std::string docx = (dir / "big.docx").string();
  std::string body = MakeBody(5'000'000, random);
  testing_support::WriteDocx(docx, testing_support::WordDocumentXml(body));
  std::string().swap(body);  // the measured child starts as a copy of this process
  const double packed = static_cast<double>(fs::file_size(docx)) / 1e6;

  constexpr int kRounds = 3;
  double filterBest = 1e9, referenceBest = 1e9;
  long long count = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto start = std::chrono::steady_clock::now();
    count = Filter(FILTER_WORD_NAME, docx, 256u << 20);
    filterBest = std::min(filterBest, bench::Seconds(start));
    start = std::chrono::steady_clock::now();
    bench::Run({"sh", "-c", "unzip -p \"$0\" word/document.xml | xmllint --noout -", docx});
    referenceBest = std::min(referenceBest, bench::Seconds(start));
  }
  std::printf("CvWord.so, %.1f MB .docx (%lld bytes of text)   %7.3f s\n", packed, count, filterBest);
  std::printf("reference unzip -p | xmllint --noout -      %7.3f s\n", referenceBest);
  std::printf("ratio %.2f (goal <= 1.5)\n", filterBest / referenceBest);

  // A 300-page PDF of running text against poppler's own pdftotext.
  const std::string pdf = (dir / "book.pdf").string();
  WritePdf(pdf, 300, random);
  Compare("300-page .pdf", FILTER_PDF_NAME, pdf, {"pdftotext", "-q", pdf, (dir / "book.txt").string()},
          "pdftotext", 1.2);

  // An EPUB book of 120 chapters against unzip and xmllint reading them.
  const std::string epub = (dir / "book.epub").string();
  WriteEpub(epub, 120, random);
  Compare("120-chapter .epub", FILTER_EPUB_NAME, epub,
          {"sh", "-c", "unzip -p \"$0\" 'OPS/*.xhtml' | xmllint --html --noout - 2>/dev/null", epub},
          "unzip -p | xmllint --html --noout -", 1.5);

  // The peak memory of filtering an 8 MiB text in Windows-1252.
  const std::string text = (dir / "big.txt").string();
  {
    std::string line = "A line of text with an accent: caf\xE9 cr\xE8me, \x93quoted\x94.\r\n";
    std::FILE* f = std::fopen(text.c_str(), "wb");
    for (size_t written = 0; f && written < (8u << 20); written += line.size()) std::fwrite(line.data(), 1, line.size(), f);
    if (f) std::fclose(f);
  }
  long peakKiB = 0;
  int code = bench::RunMeasured({"/proc/self/exe", "--filter", FILTER_PLAIN_NAME, text, std::to_string(8u << 20)}, peakKiB);
  std::printf("CvPlain.so, 8 MiB text, 8 MiB buffer: peak %.1f MiB (exit %d)\n", peakKiB / 1024.0, code);
  std::printf("ratio %.2f against the 64 MiB goal (goal < 1)\n", peakKiB / 1024.0 / 64.0);

  fs::remove_all(dir);
  return 0;
}
