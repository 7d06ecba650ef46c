#include "TextConversion.h"

#include "DevicePath.h"
#include "device/DvLink.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"

namespace dvlink {
namespace {

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsValidUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    if (c < 0x80) extra = 0;
    else if (c >= 0xC2 && c <= 0xDF) extra = 1;
    else if (c >= 0xE0 && c <= 0xEF) extra = 2;
    else if (c >= 0xF0 && c <= 0xF4) extra = 3;
    else return false;
    if (i + extra >= s.size()) return false;
    for (size_t k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += extra + 1;
  }
  return true;
}

std::string FromUtf16(const std::string& raw, bool bigEndian) {
  std::string out;
  for (size_t i = 2; i + 1 < raw.size(); i += 2) {
    auto unit = [&](size_t at) -> uint32_t {
      unsigned char a = static_cast<unsigned char>(raw[at]), b = static_cast<unsigned char>(raw[at + 1]);
      return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < raw.size()) {
      uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string FromWindows1252(const std::string& raw) {
  static const uint16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  std::string out;
  for (unsigned char c : raw) AppendUtf8(out, c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c);
  return out;
}

bool IsBlankLine(const std::string& line) { return line.find_first_not_of(" \t\f") == std::string::npos; }

std::string TrimRight(std::string s) {
  s.erase(s.find_last_not_of(" \t") + 1);
  return s;
}

bool StartsSection(const std::string& line, const std::vector<std::string>& markers) {
  size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return false;
  const std::string folded = FoldName(line.substr(start));
  for (const std::string& m : markers)
    if (!m.empty() && folded.rfind(FoldName(m), 0) == 0) return true;
  return false;
}

}  // namespace

std::string DecodeToUtf8(const std::string& raw) {
  if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    std::string rest = raw.substr(3);
    return IsValidUtf8(rest) ? rest : FromWindows1252(rest);
  }
  if (raw.size() >= 2 && raw[0] == '\xFF' && raw[1] == '\xFE') return FromUtf16(raw, false);
  if (raw.size() >= 2 && raw[0] == '\xFE' && raw[1] == '\xFF') return FromUtf16(raw, true);
  return IsValidUtf8(raw) ? raw : FromWindows1252(raw);
}

std::string PrepareText(const std::string& raw, const TextOptions& options) {
  std::string text = DecodeToUtf8(raw);
  std::vector<std::string> lines;
  std::string line;
  bool endsWithBreak = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
      endsWithBreak = true;
      continue;
    }
    endsWithBreak = false;
    if (c != DV_SECTION_MARK) line += c;
  }
  if (!line.empty() || !endsWithBreak) lines.push_back(line);
  if (text.empty()) lines.clear();

  std::vector<std::string> out;
  std::string paragraph;
  bool open = false;
  auto flush = [&] {
    if (open) out.push_back(paragraph);
    paragraph.clear();
    open = false;
  };
  for (const std::string& l : lines) {
    const bool section = StartsSection(l, options.markers);
    const std::string marked = section ? std::string(1, DV_SECTION_MARK) + l : l;
    if (options.lineOriented) {
      out.push_back(marked);
      continue;
    }
    if (IsBlankLine(l)) {
      flush();
      out.emplace_back();
      continue;
    }
    if (section) {
      flush();
      out.push_back(TrimRight(marked));
      continue;
    }
    if (open && (l[0] == ' ' || l[0] == '\t')) flush();
    if (!open) {
      paragraph = TrimRight(l);
      open = true;
    } else {
      paragraph += " " + TrimRight(l.substr(l.find_first_not_of(" \t")));
    }
  }
  flush();

  std::string result;
  for (size_t i = 0; i < out.size(); ++i) {
    result += out[i];
    if (i + 1 < out.size() || endsWithBreak) result += "\r\n";
  }
  return result;
}

std::vector<std::string> ReadSectionMarkers(const std::string& dataFolder) {
  const std::string path = dataFolder + "/sections.ini";
  if (dataFolder.empty() || !platform::IsRegularFile(path)) return {};
  return platform::ProfileFile(path).ReadNumbered("Sections", 10000);
}

}  // namespace dvlink
