#include "TextConversion.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "DevicePath.h"
#include "device/DvLink.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/TextPath.h"

namespace dvlink {
namespace {

using platform::AppendUtf8;

constexpr size_t kStartSample = 4096;

void AppendWindows1252(std::string& out, unsigned char c) {
  static const uint16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  AppendUtf8(out, c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c);
}

bool StartsWith(const std::string& s, const char* prefix, size_t n) { return s.size() >= n && s.compare(0, n, prefix, n) == 0; }

// The characters that end a run of a line's body: line breaks and the
// section mark, and in joined paragraphs also blanks and tabs (which are
// dropped at a line's end).
struct StopTable {
  bool line[256] = {};
  bool paragraph[256] = {};
  StopTable() {
    for (char c : {'\r', '\n', DV_SECTION_MARK}) line[static_cast<unsigned char>(c)] = paragraph[static_cast<unsigned char>(c)] = true;
    paragraph[static_cast<unsigned char>(' ')] = paragraph[static_cast<unsigned char>('\t')] = true;
  }
};
const StopTable kStops;
const bool* const kLineStops = kStops.line;
const bool* const kParagraphStops = kStops.paragraph;

}  // namespace

void EncodingDetector::Feed(const char* data, size_t size) {
  if (decided_) return;
  if (!startDecided_) {
    size_t take = std::min(size, kStartSample - start_.size());
    start_.append(data, take);
    if (start_.size() < kStartSample) return;
    DecideFromStart(false);
    data += take;
    size -= take;
  }
  if (!decided_) Validate(reinterpret_cast<const unsigned char*>(data), size);
}

void EncodingDetector::DecideFromStart(bool) {
  startDecided_ = true;
  size_t validateFrom = 0;
  if (StartsWith(start_, "\xEF\xBB\xBF", 3)) {
    result_.markBytes = 3;
    validateFrom = 3;
  } else if (StartsWith(start_, "\xFF\xFE", 2) || StartsWith(start_, "\xFE\xFF", 2)) {
    result_ = {start_[0] == '\xFF' ? TextEncoding::Utf16LittleEndian : TextEncoding::Utf16BigEndian, 2};
    decided_ = true;
  } else {
    // Without a mark, UTF-16 shows itself by its zero bytes: Latin text has
    // every other byte zero, text in UTF-8 or a single-byte code has none.
    const size_t pairs = start_.size() / 2;
    size_t evenZeros = 0, oddZeros = 0;
    for (size_t i = 0; i < pairs * 2; ++i)
      if (start_[i] == '\0') ++(i % 2 ? oddZeros : evenZeros);
    auto looksLikeUtf16 = [&](size_t zeros, size_t otherZeros) {
      return pairs > 0 && zeros * 10 >= pairs * 3 && otherZeros * 4 <= zeros;
    };
    if (looksLikeUtf16(oddZeros, evenZeros)) {
      result_ = {TextEncoding::Utf16LittleEndian, 0};
      decided_ = true;
    } else if (looksLikeUtf16(evenZeros, oddZeros)) {
      result_ = {TextEncoding::Utf16BigEndian, 0};
      decided_ = true;
    }
  }
  if (!decided_)
    Validate(reinterpret_cast<const unsigned char*>(start_.data()) + validateFrom, start_.size() - validateFrom);
  start_.clear();
  start_.shrink_to_fit();
}

void EncodingDetector::Validate(const unsigned char* data, size_t size) {
  for (size_t i = 0; i < size && valid_; ++i) {
    // Plain ASCII, the bulk of most texts, is passed eight bytes at a time.
    while (pendingContinuations_ == 0 && i + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, data + i, 8);
      if (word & 0x8080808080808080ull) break;
      i += 8;
    }
    if (i >= size) break;
    const unsigned char c = data[i];
    if (pendingContinuations_ > 0) {
      if ((c & 0xC0) != 0x80) valid_ = false;
      --pendingContinuations_;
      continue;
    }
    if (c < 0x80) continue;
    if (c >= 0xC2 && c <= 0xDF) pendingContinuations_ = 1;
    else if (c >= 0xE0 && c <= 0xEF) pendingContinuations_ = 2;
    else if (c >= 0xF0 && c <= 0xF4) pendingContinuations_ = 3;
    else valid_ = false;
  }
  if (!valid_) {
    result_.encoding = TextEncoding::Windows1252;
    decided_ = true;
  }
}

DetectedEncoding EncodingDetector::Finish() {
  if (!startDecided_) DecideFromStart(true);
  if (!decided_) {
    // A sequence cut by the end of the file is not UTF-8.
    result_.encoding = valid_ && pendingContinuations_ == 0 ? TextEncoding::Utf8 : TextEncoding::Windows1252;
    decided_ = true;
  }
  return result_;
}

void TextDecoder::Feed(const char* data, size_t size, std::string& out) {
  while (skipped_ < encoding_.markBytes && size > 0) {
    ++data;
    --size;
    ++skipped_;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data);
  switch (encoding_.encoding) {
    case TextEncoding::Utf8:
      out.append(data, size);
      break;
    case TextEncoding::Windows1252:
      for (size_t i = 0; i < size; ++i) AppendWindows1252(out, bytes[i]);
      break;
    default:
      FeedUtf16(bytes, size, out);
      break;
  }
}

void TextDecoder::FeedUtf16(const unsigned char* data, size_t size, std::string& out) {
  const bool bigEndian = encoding_.encoding == TextEncoding::Utf16BigEndian;
  for (size_t i = 0; i < size; ++i) {
    if (carry_ < 0) {
      carry_ = data[i];
      continue;
    }
    const uint32_t first = static_cast<uint32_t>(carry_), second = data[i];
    carry_ = -1;
    const uint32_t unit = bigEndian ? (first << 8 | second) : (second << 8 | first);
    if (highSurrogate_ != 0) {
      if (unit >= 0xDC00 && unit < 0xE000) {
        AppendUtf8(out, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (unit - 0xDC00));
        highSurrogate_ = 0;
        continue;
      }
      AppendUtf8(out, 0xFFFD);  // a high surrogate without its low half
      highSurrogate_ = 0;
    }
    if (unit >= 0xD800 && unit < 0xDC00) highSurrogate_ = unit;
    else AppendUtf8(out, unit >= 0xDC00 && unit < 0xE000 ? 0xFFFD : unit);
  }
}

void TextDecoder::Finish(std::string& out) {
  if (highSurrogate_ != 0) AppendUtf8(out, 0xFFFD);
  highSurrogate_ = 0;
  carry_ = -1;  // an odd last byte is no character
}

DeviceTextJoiner::DeviceTextJoiner(const TextOptions& options) : lineOriented_(options.lineOriented) {
  for (const std::string& m : options.markers) {
    if (m.empty()) continue;
    foldedMarkers_.push_back(FoldName(m));
    longestMarker_ = std::max(longestMarker_, m.size());
  }
}

void DeviceTextJoiner::Feed(const char* data, size_t size, std::string& out) {
  size_t i = 0;
  while (i < size) {
    if (lineDecided_) {
      // The body of a line: runs of ordinary characters go out at once.
      const bool* stops = lineOriented_ ? kLineStops : kParagraphStops;
      size_t end = i;
      while (end < size && !stops[static_cast<unsigned char>(data[end])]) ++end;
      if (end > i) {
        sawAnything_ = lineSeen_ = true;
        endsWithBreak_ = lastWasCarriageReturn_ = false;
        out += pendingBlanks_;
        pendingBlanks_.clear();
        out.append(data + i, end - i);
        i = end;
        continue;
      }
    }
    Take(data[i++], out);
  }
}

void DeviceTextJoiner::Take(char c, std::string& out) {
  sawAnything_ = true;
  if (c == '\n' && lastWasCarriageReturn_) {  // CR LF is one line break
    lastWasCarriageReturn_ = false;
    return;
  }
  lastWasCarriageReturn_ = c == '\r';
  if (c == '\r' || c == '\n') {
    EndLine(out);
    endsWithBreak_ = true;
    return;
  }
  endsWithBreak_ = false;
  lineSeen_ = true;
  if (c == DV_SECTION_MARK) return;  // only markers start sections
  if (lineDecided_) {
    BodyChar(c, out);
    return;
  }
  head_ += c;
  if (c != ' ' && c != '\t') {
    if (headFirstText_ == std::string::npos) headFirstText_ = head_.size() - 1;
    if (c != '\f') headHasText_ = true;
  }
  // Enough of the line is held to compare it with the longest marker.
  if (headHasText_ && head_.size() >= headFirstText_ + longestMarker_ + 1) DecideLineStart(out);
}

void DeviceTextJoiner::StartOutputLine(std::string& out) {
  if (outputLines_ > 0) out += "\r\n";
  ++outputLines_;
}

void DeviceTextJoiner::BodyChar(char c, std::string& out) {
  if (lineOriented_) {
    out += c;
  } else if (c == ' ' || c == '\t') {
    pendingBlanks_ += c;  // dropped if the line ends here
  } else {
    out += pendingBlanks_;
    pendingBlanks_.clear();
    out += c;
  }
}

void DeviceTextJoiner::DecideLineStart(std::string& out) {
  lineDecided_ = true;
  bool section = false;
  if (headFirstText_ != std::string::npos) {
    const std::string folded = FoldName(std::string_view(head_).substr(headFirstText_));
    for (const std::string& m : foldedMarkers_)
      if (folded.compare(0, m.size(), m) == 0 && folded.size() >= m.size()) section = true;
  }
  if (lineOriented_) {
    StartOutputLine(out);
    if (section) out += DV_SECTION_MARK;
    out += head_;
    standsAlone_ = true;
    return;
  }
  if (!headHasText_) {  // a blank line ends the paragraph and is kept
    paragraphOpen_ = false;
    StartOutputLine(out);
    standsAlone_ = true;
    return;
  }
  if (section) {
    paragraphOpen_ = false;
    StartOutputLine(out);
    out += DV_SECTION_MARK;
    standsAlone_ = true;
  } else {
    // A line that begins with a blank or a tab starts a new paragraph.
    if (paragraphOpen_ && (head_[0] == ' ' || head_[0] == '\t')) paragraphOpen_ = false;
    if (!paragraphOpen_) {
      StartOutputLine(out);
      paragraphOpen_ = true;
    } else {
      out += ' ';
    }
  }
  for (char c : head_) BodyChar(c, out);
}

void DeviceTextJoiner::EndLine(std::string& out) {
  if (!lineDecided_) DecideLineStart(out);
  pendingBlanks_.clear();
  if (standsAlone_) paragraphOpen_ = false;
  lineSeen_ = lineDecided_ = standsAlone_ = headHasText_ = false;
  head_.clear();
  headFirstText_ = std::string::npos;
}

void DeviceTextJoiner::Finish(std::string& out) {
  if (lineSeen_) EndLine(out);  // the last line has no break
  if (endsWithBreak_ && outputLines_ > 0) out += "\r\n";
}

std::string DecodeToUtf8(const std::string& raw) {
  EncodingDetector detector;
  detector.Feed(raw.data(), raw.size());
  TextDecoder decoder(detector.Finish());
  std::string out;
  decoder.Feed(raw.data(), raw.size(), out);
  decoder.Finish(out);
  return out;
}

std::string PrepareText(const std::string& raw, const TextOptions& options) {
  const std::string text = DecodeToUtf8(raw);
  DeviceTextJoiner joiner(options);
  std::string out;
  joiner.Feed(text.data(), text.size(), out);
  joiner.Finish(out);
  return out;
}

std::vector<std::string> ReadSectionMarkers(const std::string& dataFolder) {
  const std::string path = dataFolder + "/sections.ini";
  if (dataFolder.empty() || !platform::IsRegularFile(path)) return {};
  return platform::ProfileFile(path).ReadNumbered("Sections", 10000);
}

}  // namespace dvlink
