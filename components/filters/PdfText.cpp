#include "PdfText.h"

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

}  // namespace filters
