/*
 * Runs the PDF helper as a child process and turns its exit code and captured output into results.
 * Both functions use the output only after kPdfRead. One passes it on as text, the other parses
 * one number per line.
 */
#include "PdfText.h"

#include <cstdlib>

#include "ChildProgram.h"
#include "device/FilterPlugin.h"

namespace filters {

namespace {
// A long book takes poppler some seconds; minutes mean it is stuck.
constexpr int kTimeLimitMs = 120000;
constexpr size_t kMaxText = 1ull << 30;
}  // namespace

bool ReadPdfFile(const std::string& path, const std::string& programFolder, TextBuilder& out, int32_t& reason) {
  std::string text;
  const ChildResult run = RunForOutput({programFolder + "/" + kPdfProgram, path}, text, kMaxText, kTimeLimitMs);
  switch (run.exitCode) {
    case kPdfRead:
      out.Literal(text);
      return true;
    case kPdfPassword: reason = FILTER_REASON_PASSWORD; break;
    case kPdfNoText: reason = FILTER_REASON_NO_TEXT; break;
    case kPdfUnreadable: reason = FILTER_REASON_DAMAGED; break;
    default:  // stopped, crashed, out of its memory or missing
      reason = run.tooLarge ? FILTER_REASON_TOO_BIG : FILTER_REASON_NONE;
      break;
  }
  return false;
}

bool ReadPdfPageNumbers(const std::string& path, const std::string& programFolder, std::vector<long>& numbers) {
  std::string text;
  // At most 40 lines of up to 20 characters and a newline come to 840 bytes, well within this cap.
  const ChildResult run =
      RunForOutput({programFolder + "/" + kPdfProgram, "--page-numbers", path}, text, 64 * 1024, kTimeLimitMs);
  if (run.exitCode != kPdfRead) return false;
  numbers.clear();
  size_t from = 0;
  // "12\n0\n" gives 12 and 0; a last line without its newline is dropped.
  while (from < text.size() && numbers.size() < static_cast<size_t>(kPdfNumberedPages)) {
    const size_t end = text.find('\n', from);
    if (end == std::string::npos) break;
    numbers.push_back(std::strtol(text.c_str() + from, nullptr, 10));
    from = end + 1;
  }
  return true;
}

}  // namespace filters
