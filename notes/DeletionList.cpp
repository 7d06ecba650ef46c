/*
 * Splits the text of a deletion list into its paths and checks the form of a device identifier.
 * Lines are cut, trimmed and then tested; a refused line is left out and the reading goes on.
 */
#include "notes/DeletionList.h"

#include <cctype>

namespace notes {
namespace {

// Tests each part between slashes of either kind: "..", "..." and ".. " count as parents, while
// "a..b" does not because it holds other characters.
bool NamesParent(std::string_view line) {
  size_t start = 0;
  while (start <= line.size()) {
    size_t end = line.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = line.size();
    std::string_view part = line.substr(start, end - start);
    // Blanks and dots alone lead upwards on some file systems too.
    if (part.find_first_not_of(". ") == std::string_view::npos && part.find("..") != std::string_view::npos) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::vector<std::string> ParseDeletionList(std::string_view text) {
  text = text.substr(0, kDeletionListLimit);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t b = line.find_first_not_of(" \t");
    if (b == std::string_view::npos) continue;
    line = line.substr(b, line.find_last_not_of(" \t") - b + 1);
    bool control = false;
    // Runs after the trimming, so a tab at either end does no harm but one inside drops the line.
    // With a signed char, bytes from 128 up would count as below 32.
    for (unsigned char c : line) control = control || c < 32 || c == 127;
    if (control || NamesParent(line)) continue;
    lines.emplace_back(line);
  }
  return lines;
}

bool IsSyncIdText(std::string_view text) {
  if (text.size() != kSyncIdLength || text.front() != '{' || text.back() != '}') return false;
  for (size_t i = 1; i + 1 < text.size(); ++i) {
    // Between the braces the digits stand in groups of 8-4-4-4-12, which puts the dashes at these
    // four indexes.
    const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
    if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

}  // namespace notes
