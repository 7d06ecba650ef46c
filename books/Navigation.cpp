#include "books/Navigation.h"

#include <cmath>
#include <limits>
#include <strings.h>

#include "core/ProgramUtilities.h"

namespace books {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string TrimRight(std::string text) {
  while (!text.empty() && IsBlank(text.back())) text.pop_back();
  return text;
}

std::string Trim(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  return TrimRight(text.substr(first));
}

bool SameKey(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// A decimal number as C's atoi reads it (blanks, a sign, digits up to the
// first other character), without its overflow: held within 64 bits.
int64_t Decimal(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    if (value < std::numeric_limits<int64_t>::max() / 10 - 10) value = value * 10 + (text[i] - '0');
  return negative ? -value : value;
}

uint32_t Rounded(double value) {
  if (!(value >= 0)) return 0;
  if (value >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

double UsableFactor(double factor) { return std::isfinite(factor) && factor > 0 ? factor : 1.0; }

void ReadInformation(const std::string& line, BookInfo& info) {
  size_t space = line.find(' ', 1);
  if (space == std::string::npos) return;
  std::string key = line.substr(1, space - 1);
  std::string value = TrimRight(line.substr(space + 1));
  if (SameKey(key, "guid")) {
    info.guid = value;
  } else if (SameKey(key, "title")) {
    info.title = value;
  } else if (SameKey(key, "type")) {
    if (SameKey(value, "audio")) info.type = BookType::Audio;
    else if (SameKey(value, "text")) info.type = BookType::Text;
  } else if (SameKey(key, "pages")) {
    size_t split = value.find(' ');
    if (split == std::string::npos) return;
    info.pagesA = static_cast<uint16_t>(Decimal(value.substr(0, split)));
    info.pagesB = static_cast<uint16_t>(Decimal(value.substr(split + 1)));
  } else if (SameKey(key, "protected")) {
    info.isProtected = !SameKey(value, "no");
  } else if (SameKey(key, "mp3.bitrate")) {
    info.mp3BitRate = static_cast<int32_t>(Decimal(value));
  } else if (SameKey(key, "mp3.resamplerate")) {
    info.mp3ResampleRate = static_cast<int32_t>(Decimal(value));
  } else if (SameKey(key, "mp3.mode")) {
    info.mp3Mode = Decimal(value) == 4 ? 1 : 2;
  }
}

// A hexadecimal number after blanks; false when it has no digits.
bool ReadHex(const std::string& line, size_t from, uint32_t& value, size_t& end) {
  size_t consumed = 0;
  value = core::ProgramUtilities::ParseHex(line.substr(from), consumed);
  size_t digits = from;
  while (digits < line.size() && (line[digits] == ' ' || line[digits] == '\t')) ++digits;
  end = from + consumed;
  return end > digits;
}

bool ReadPoint(const std::string& line, double factor, NavPoint& point) {
  uint32_t position = 0, identifier = 0;
  size_t afterPosition = 0, afterIdentifier = 0;
  if (!ReadHex(line, 0, position, afterPosition)) return false;
  if (!ReadHex(line, afterPosition, identifier, afterIdentifier)) return false;
  if (static_cast<int32_t>(identifier) == -1) return false;
  // One separator follows the identifier; the label is the rest.
  std::string label = afterIdentifier + 1 < line.size() ? Trim(line.substr(afterIdentifier + 1)) : std::string();
  if (label.empty()) return false;
  point.position = ScaledValue(position, factor);
  point.identifier = static_cast<int32_t>(identifier);
  point.label = std::move(label);
  return true;
}

}  // namespace

uint32_t ScaledValue(uint32_t raw, double factor) { return Rounded(raw / UsableFactor(factor) + 0.5); }

uint32_t RawValue(uint32_t scaled, double factor) { return Rounded(scaled * UsableFactor(factor) + 0.5); }

void ParseNavigation(const std::string& text, double factor, bool infoOnly, BookInfo& info,
                     std::vector<NavPoint>& points) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    std::erase(line, '\r');
    if (!line.empty() && line[0] == '#') {
      ReadInformation(line, info);
    } else if (!infoOnly) {
      NavPoint point;
      if (ReadPoint(line, factor, point)) points.push_back(std::move(point));
    }
  }
}

}  // namespace books
