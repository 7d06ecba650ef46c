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
  if (Decided()) return;
  start_.append(data, std::min(size, kSample - start_.size()));
}

filters::Charset EncodingDetector::Finish() {
  filters::Charset charset = filters::DetectCharset(start_.data(), start_.size());
  start_.clear();
  start_.shrink_to_fit();
  return charset;
}

TextDecoder::TextDecoder(const filters::Charset& charset)
    : charset_(charset), utf8_(charset.name == "UTF-8"), toSkip_(utf8_ ? charset.markBytes : 0) {
  if (utf8_) charset_.markBytes = 0;  // skipped here
}

// A text of plain ASCII, like most notes, never opens iconv.
filters::Utf8Converter& TextDecoder::Converter() {
  if (!converter_) converter_.emplace(charset_);
  return *converter_;
}

void TextDecoder::Feed(const char* data, size_t size, std::string& out) {
  if (!utf8_) {
    Converter().Feed(data, size, out);
    return;
  }
  const size_t skip = std::min(size, toSkip_);
  data += skip;
  size -= skip;
  toSkip_ -= skip;
  size_t i = 0;
  while (i < size) {
    if (converterHolds_) {
      // Up to and with the next ASCII byte, which ends whatever the
      // converter holds: after it the converter is empty again.
      size_t end = i;
      while (end < size && static_cast<unsigned char>(data[end]) >= 0x80) ++end;
      converterHolds_ = end == size;
      if (!converterHolds_) ++end;
      Converter().Feed(data + i, end - i, out);
      i = end;
      continue;
    }
    size_t end = i;
    while (end + 8 <= size) {
      uint64_t word;
      std::memcpy(&word, data + end, 8);
      if (word & 0x8080808080808080ull) break;
      end += 8;
    }
    while (end < size && static_cast<unsigned char>(data[end]) < 0x80) ++end;
    out.append(data + i, end - i);
    i = end;
    converterHolds_ = i < size;
  }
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
