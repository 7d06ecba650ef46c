/*
 * Text reaches `out` only when the helper exits with 0, so output cut short by a crash is dropped.
 */
#include "DocText.h"

#include "ChildProgram.h"

namespace filters {

bool ReadDocFile(const std::string& path, const std::string& programFolder, TextBuilder& out) {
  std::string text;
  ChildResult run = RunForOutput({programFolder + "/" + kDocProgram, path}, text, 1ull << 30, 120000);
  if (!run.finished) return false;
  out.Literal(text);
  return true;
}

}  // namespace filters
