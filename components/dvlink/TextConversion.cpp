#include "TextConversion.h"

#include <algorithm>
#include <cctype>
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

// Characters (not bytes) of UTF-8 text: the bytes less the continuation
// bytes (10xxxxxx), counted eight at a time.
size_t CountCharacters(std::string_view text) {
  size_t continuations = 0, i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    const uint64_t marks = (word & ~(word << 1) & 0x8080808080808080ull) >> 7;  // 1 in each continuation byte
    continuations += static_cast<size_t>((marks * 0x0101010101010101ull) >> 56);
  }
  for (; i < text.size(); ++i) continuations += (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  return text.size() - continuations;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Whether the text after a marker lets it stand as a whole word: the line
// ends, or a blank, a digit or a punctuation mark follows, not a letter.
bool EndsWord(std::string_view rest) {
  if (rest.empty()) return true;
  const unsigned char c = static_cast<unsigned char>(rest[0]);
  if (c < 0x80) return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_');
  // Past ASCII: the Latin-1 signs and blanks (U+00A0 to U+00BF), the
  // general punctuation (U+2000 to U+206F) and the CJK marks (U+3000 to
  // U+303F) end a word; anything else is taken for a letter.
  if (c == 0xC2 && rest.size() > 1) return static_cast<unsigned char>(rest[1]) >= 0xA0;
  if (c == 0xE2 && rest.size() > 1) {
    const unsigned char d = static_cast<unsigned char>(rest[1]);
    return d == 0x80 || (d == 0x81 && rest.size() > 2 && static_cast<unsigned char>(rest[2]) <= 0xAF);
  }
  if (c == 0xE3 && rest.size() > 1) return static_cast<unsigned char>(rest[1]) == 0x80;
  return false;
}

// Whether a marker ends in a letter or a digit, so that it must stand as a
// whole word; a marker such as "***" or "Chapter:" may be followed by anything.
bool EndsInWord(const std::string& marker) {
  const unsigned char c = static_cast<unsigned char>(marker.back());
  return c >= 0x80 || std::isalnum(c) != 0;
}

// Whether a word of `word` characters would have fitted after a line of
// `line` characters folded at `width`. Tools fold a little differently (some
// count bytes, some keep the blank at the end, some stop a column short),
// so a word that would have fitted only in the last few columns counts as
// one that would not.
bool WouldHaveFitted(size_t line, size_t word, size_t width) { return line + 1 + word + width / 20 + 2 <= width; }

struct SampleLine {
  size_t chars;      // without trailing blanks
  size_t firstWord;  // characters of its first word
  bool indented;     // begins with a blank or a tab
};

}  // namespace

size_t FindWrapWidth(std::string_view text) {
  // The lines of the sample, blank lines as empty ones.
  std::vector<SampleLine> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = at;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    std::string_view line = text.substr(at, end - at);
    size_t last = line.find_last_not_of(" \t\f");
    size_t first = line.find_first_not_of(" \t\f");
    if (last == std::string_view::npos) {
      lines.push_back({0, 0, false});
    } else {
      size_t wordEnd = first;
      while (wordEnd < line.size() && !IsBlank(line[wordEnd])) ++wordEnd;
      lines.push_back({CountCharacters(line.substr(0, last + 1)), CountCharacters(line.substr(first, wordEnd - first)),
                       IsBlank(line[0])});
    }
    at = end;
    if (at < text.size() && text[at] == '\r') ++at;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  // The width: what nearly all lines keep to.
  std::vector<size_t> lengths;
  for (const SampleLine& l : lines)
    if (l.chars > 0) lengths.push_back(l.chars);
  constexpr size_t kFewestLines = 6, kNarrowest = 30, kWidest = 250;
  if (lengths.size() < kFewestLines) return 0;
  std::sort(lengths.begin(), lengths.end());
  const size_t width = lengths[(lengths.size() - 1) * 98 / 100];
  if (width < kNarrowest || width > kWidest) return 0;
  // Folded text runs a line on into the next only where the next word would
  // not have fitted; text written a paragraph a line has next lines whose
  // first word would have fitted nearly everywhere.
  size_t pairs = 0, fitted = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    const SampleLine& line = lines[i];
    const SampleLine& next = lines[i + 1];
    if (line.chars == 0 || next.chars == 0 || next.indented) continue;
    ++pairs;
    if (WouldHaveFitted(line.chars, next.firstWord, width)) ++fitted;
  }
  if (pairs < kFewestLines - 2 || fitted * 2 > pairs) return 0;
  return width;
}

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

DeviceTextJoiner::DeviceTextJoiner(const TextOptions& options)
    : lineOriented_(options.lineOriented), sampling_(!options.lineOriented), sampleSize_(options.wrapSample) {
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
  if (sampling_) {
    const size_t take = std::min(size, sampleSize_ - sample_.size());
    sample_.append(data, take);
    data += take;
    size -= take;
    if (sample_.size() < sampleSize_) return;
    EndSample(out);
  }
  Convert(data, size, out);
}

void DeviceTextJoiner::EndSample(std::string& out) {
  sampling_ = false;
  wrapWidth_ = FindWrapWidth(sample_);
  std::string sample;
  sample.swap(sample_);
  Convert(sample.data(), sample.size(), out);
}

void DeviceTextJoiner::Convert(const char* data, size_t size, std::string& out) {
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
    } else if (headFirstText_ != std::string::npos) {
      headWordEnded_ = true;
    }
    if (HeadDecided()) {
      DecideLineStart(out);
      break;
    }
  }
  return n;
}

bool DeviceTextJoiner::HeadDecided() const {
  if (!headHasText_) return false;
  // Enough of the line is held to compare it with the longest marker and
  // see the character after it, or its first byte of text already starts
  // none of them (most lines).
  const size_t text = head_.size() - headFirstText_;
  const bool markerKnown =
      text >= longestMarker_ + 4 || !markerStarts_[static_cast<unsigned char>(head_[headFirstText_])];
  if (!markerKnown) return false;
  // Whether the line runs on from the one before needs its first word; a
  // word longer than the wrap width would not have fitted whatever follows.
  if (wrapWidth_ == 0 || !paragraphOpen_ || lineOriented_) return true;
  return headWordEnded_ || text > 4 * wrapWidth_;
}

bool DeviceTextJoiner::ContinuesLine() const {
  if (wrapWidth_ == 0 || previousLineChars_ * 2 < wrapWidth_) return false;
  const size_t wordEnd = head_.find_first_of(" \t", headFirstText_);
  const std::string_view word =
      std::string_view(head_).substr(headFirstText_, wordEnd == std::string::npos ? std::string::npos : wordEnd - headFirstText_);
  return !WouldHaveFitted(previousLineChars_, CountCharacters(word), wrapWidth_);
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
  size_t textEnd = text.size();
  while (textEnd > 0 && IsBlank(text[textEnd - 1])) --textEnd;
  if (textEnd == 0) {
    lineChars_ += text.size();
    pendingBlanks_.append(text);
    return;
  }
  const size_t last = textEnd - 1;
  lineTextChars_ = lineChars_ + CountCharacters(text.substr(0, last + 1));
  lineChars_ = lineTextChars_ + (text.size() - last - 1);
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
      if (folded.compare(0, m.size(), m) == 0 && folded.size() >= m.size() &&
          (!EndsInWord(m) || EndsWord(std::string_view(folded).substr(m.size()))))
        section = true;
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
    // A line that begins with a blank or a tab starts a new paragraph, and
    // so does every line that does not run on from a folded one.
    if (paragraphOpen_ && (IsBlank(head_[0]) || !ContinuesLine())) paragraphOpen_ = false;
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
  previousLineChars_ = lineTextChars_;
  lineChars_ = lineTextChars_ = 0;
  if (standsAlone_) paragraphOpen_ = false;
  lineSeen_ = lineDecided_ = standsAlone_ = headHasText_ = headWordEnded_ = false;
  head_.clear();
  headFirstText_ = std::string::npos;
}

void DeviceTextJoiner::Finish(std::string& out) {
  if (sampling_) EndSample(out);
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
