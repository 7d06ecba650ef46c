/*
 * Turns the text of a navigation file into a structure that tests can compare with what they meant
 * to write. One pass removes carriage returns, a second walks the lines and sends each either to
 * the information fields or to the point list. Nothing is reported on the way: unknown keys are
 * ignored, and rejected point lines are only counted.
 */
#pragma once
// The loader side of the navigation file, as Quillet Transfer reads it:
// carriage returns dropped, lines split at line feeds, "#key value"
// information lines (key without case, value trimmed at its end), and point
// lines "position identifier label" in hexadecimal, kept only with a
// position, an identifier other than -1 and a label.
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "core/ProgramUtilities.h"

namespace reader_test {

struct LoadedPoint {
  uint32_t position = 0;
  int32_t id = 0;
  std::string label;
};

struct LoadedNavigation {
  std::string guid, title;
  // Stays -1 unless the file names a known type: 0 is audio, 1 is text.
  int type = -1;
  uint16_t pagesA = 0, pagesB = 0;
  // Starts as true, and only the value "no" clears it, so a file without the line counts as
  // protected.
  bool protectedBook = true;
  // Zero means that the line was absent. A mode value of 4 in the file is stored as 1, any other
  // number as 2.
  int bitrate = 0, resampleRate = 0, mode = 0;
  std::vector<LoadedPoint> points;
  int skippedLines = 0;  // point lines the loader would drop
};

inline std::string TrimEnd(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

inline LoadedNavigation LoadNavigationText(std::string text) {
  LoadedNavigation nav;
  std::string clean;
  for (char c : text)
    if (c != '\r') clean += c;
  size_t start = 0;
  while (start < clean.size()) {
    size_t end = clean.find('\n', start);
    std::string line = clean.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // A last line without a line feed is still handled; moving start to the end of the text then
    // stops the loop.
    start = end == std::string::npos ? clean.size() : end + 1;
    if (!line.empty() && line[0] == '#') {
      size_t space = line.find(' ');
      if (space == std::string::npos) continue;
      // For "#title My Book " the blank is at 6, so the key is the 5 characters "title" and the
      // value becomes "My Book". A line without any blank has been passed over already.
      std::string key = line.substr(1, space - 1);
      for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = TrimEnd(line.substr(space + 1));
      std::string lower = value;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (key == "guid") nav.guid = value;
      else if (key == "title") nav.title = value;
      else if (key == "type" && (lower == "audio" || lower == "text")) nav.type = lower == "audio" ? 0 : 1;
      else if (key == "pages" && value.find(' ') != std::string::npos) {
        // std::stoi stops at the first character that is not a digit, so "12 34" gives 12 here and
        // 34 from the part after the blank.
        nav.pagesA = static_cast<uint16_t>(std::stoi(value));
        nav.pagesB = static_cast<uint16_t>(std::stoi(value.substr(value.find(' ') + 1)));
      } else if (key == "protected") nav.protectedBook = lower != "no";
      else if (key == "mp3.bitrate") nav.bitrate = std::stoi(value);
      else if (key == "mp3.resamplerate") nav.resampleRate = std::stoi(value);
      else if (key == "mp3.mode") nav.mode = std::stoi(value) == 4 ? 1 : 2;
      continue;
    }
    size_t skipped = line.find_first_not_of(" \t");
    size_t consumed = 0;
    uint32_t position = core::ProgramUtilities::ParseHex(line, consumed);
    // Getting past the leading blanks proves that at least one digit was read. The value alone
    // cannot show it, because 0 is a valid position.
    bool hasPosition = skipped != std::string::npos && consumed > skipped;
    std::string rest = consumed < line.size() ? line.substr(consumed) : std::string();
    size_t idSkipped = rest.find_first_not_of(" \t");
    size_t idConsumed = 0;
    uint32_t id = core::ProgramUtilities::ParseHex(rest, idConsumed);
    bool hasId = idSkipped != std::string::npos && idConsumed > idSkipped;
    // The extra 1 steps over the separator after the identifier. "1A 2 Chapter" gives position 26,
    // leaves " 2 Chapter" with 2 characters consumed for the identifier, and the label starts at
    // index 3.
    std::string label = idConsumed + 1 <= rest.size() ? rest.substr(std::min(rest.size(), idConsumed + 1)) : "";
    size_t first = label.find_first_not_of(" \t");
    label = first == std::string::npos ? "" : TrimEnd(label.substr(first));
    // The identifier is parsed unsigned, so FFFFFFFF turns into -1 in the cast and the point is
    // dropped.
    if (!hasPosition || !hasId || static_cast<int32_t>(id) == -1 || label.empty()) {
      // Empty lines are no loss and are not counted; a line of blanks is.
      if (!line.empty()) ++nav.skippedLines;
      continue;
    }
    nav.points.push_back({position, static_cast<int32_t>(id), label});
  }
  return nav;
}

}  // namespace reader_test
