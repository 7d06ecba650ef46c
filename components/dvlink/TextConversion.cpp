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
// section mark.
struct StopTable {
  bool line[256] = {};
  StopTable() {
    for (char c : {'\r', '\n', DV_SECTION_MARK}) line[static_cast<unsigned char>(c)] = true;
  }
};
const StopTable kStops;

// The first line break or section mark in `data`; `size` when there is none.
size_t FindLineStop(const char* data, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (kStops.line[static_cast<unsigned char>(data[i])]) return i;
  return size;
}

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
    // A line's first byte of text, folded as the markers are, must be the
    // first byte of one of them.
    const unsigned char first = static_cast<unsigned char>(foldedMarkers_.back()[0]);
    markerStarts_[first] = true;
    if (first >= 'a' && first <= 'z') markerStarts_[first - 32] = true;
  }
}

void DeviceTextJoiner::Feed(const char* data, size_t size, std::string& out) {
  // Runs of characters are taken together; only line breaks and the section
  // mark are taken one by one.
  size_t i = 0;
  while (i < size) {
    const char c = data[i];
    if (kStops.line[static_cast<unsigned char>(c)]) {
      Take(c, out);
      ++i;
      continue;
    }
    sawAnything_ = lineSeen_ = true;
    endsWithBreak_ = lastWasCarriageReturn_ = false;
    if (!lineDecided_) {
      i += TakeHead(data + i, size - i, out);
      continue;
    }
    // The body of a line, up to its end or the end of the piece.
    const size_t end = i + FindLineStop(data + i, size - i);
    BodyText(std::string_view(data + i, end - i), out);
    i = end;
  }
}

size_t DeviceTextJoiner::TakeHead(const char* data, size_t size, std::string& out) {
  size_t n = 0;
  while (n < size) {
    const char c = data[n];
    if (kStops.line[static_cast<unsigned char>(c)]) break;
    ++n;
    head_ += c;
    if (c != ' ' && c != '\t') {
      if (headFirstText_ == std::string::npos) headFirstText_ = head_.size() - 1;
      if (c != '\f') headHasText_ = true;
    }
    // Enough of the line is held to compare it with the longest marker, or
    // its first byte of text already starts none of them (most lines).
    if (headHasText_ && (head_.size() >= headFirstText_ + longestMarker_ + 1 ||
                         !markerStarts_[static_cast<unsigned char>(head_[headFirstText_])])) {
      DecideLineStart(out);
      break;
    }
  }
  return n;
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
  // The section mark itself: only markers start sections, so it is dropped.
  endsWithBreak_ = false;
  lineSeen_ = true;
}

void DeviceTextJoiner::StartOutputLine(std::string& out) {
  if (outputLines_ > 0) out += "\r\n";
  ++outputLines_;
}

void DeviceTextJoiner::BodyText(std::string_view text, std::string& out) {
  if (lineOriented_) {
    out.append(text);
    return;
  }
  // Blanks at the end are held: they are dropped if the line ends there.
  const size_t last = text.find_last_not_of(" \t");
  if (last == std::string_view::npos) {
    pendingBlanks_.append(text);
    return;
  }
  out += pendingBlanks_;
  pendingBlanks_.clear();
  out.append(text.substr(0, last + 1));
  pendingBlanks_.append(text.substr(last + 1));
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
  BodyText(head_, out);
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
