// Filtering documents with the staged plug-ins: the time of a 5 MB Word
// document against unzip and xmllint reading its document part, and the
// peak memory of filtering an 8 MiB text.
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
