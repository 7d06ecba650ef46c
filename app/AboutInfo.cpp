/*
 * Turns version facts into the texts of the About box and the library information window.
 * AboutLines splits packed version numbers into 16-bit halves and pairs each text with a control
 * id, while LibraryInfoText joins two texts and evens out line ends. Both work only on their
 * arguments.
 */
#include "app/AboutInfo.h"

#include <cstdio>

namespace app {

std::vector<AboutLine> AboutLines(const AboutFacts& facts) {
  char buf[160];
  std::vector<AboutLine> lines;
  lines.push_back({1005, facts.programLine});
  if (facts.readerVersionKnown) {
    // Each 32-bit word holds two parts, the high half first: readerMs 0x00020005 with readerLs
    // 0x00010003 reads as 2.5.1.3.
    std::snprintf(buf, sizeof buf, "Tomeline Reader version %u.%u.%u.%u", facts.readerMs >> 16,
                  facts.readerMs & 0xFFFF, facts.readerLs >> 16, facts.readerLs & 0xFFFF);
    lines.push_back({1057, buf});
  } else {
    lines.push_back({1057, "Tomeline Reader"});
  }
  std::snprintf(buf, sizeof buf, "Murmex audio engine version %u.%u.%u.%u", facts.engineHigh >> 16,
                facts.engineHigh & 0xFFFF, facts.engineLow >> 16, facts.engineLow & 0xFFFF);
  lines.push_back({1028, buf});
  lines.push_back({1052, facts.engineNotice});
  std::snprintf(buf, sizeof buf, "LAME MP3 Encoder version %u.%u", facts.encoderVersion >> 16,
                facts.encoderVersion & 0xFFFF);
  lines.push_back({1055, buf});
  if (!facts.firmwareVersion.empty()) lines.push_back({1056, "Quillet firmware version " + facts.firmwareVersion});
  if (facts.serialNumber != 0) {
    std::snprintf(buf, sizeof buf, "Quillet serial number: %u", facts.serialNumber);
    lines.push_back({1051, buf});
  }
  return lines;
}

std::string LibraryInfoText(const std::string& programLine, const std::string& libraryText) {
  // The library may end its lines with "\r\n", "\n" or a lone "\r"; each
  // becomes one line break here, never two.
  std::string text = programLine + "\n\n";
  for (size_t i = 0; i < libraryText.size(); ++i) {
    char c = libraryText[i];
    if (c == '\r') {
      text += '\n';
      // The bounds check covers a text that ends in "\r". For example, "a\r\nb\rc" comes out as
      // "a\nb\nc".
      if (i + 1 < libraryText.size() && libraryText[i + 1] == '\n') ++i;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace app
