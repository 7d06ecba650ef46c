#pragma once
// Text for the device: UTF-8 with CR LF line ends, hard-wrapped paragraphs
// joined unless the text is line oriented, and sections marked where a line
// begins with one of the user's section markers as a whole word (see
// device/DvLink.h for the device's form).
//
// Only text that was folded at a fixed width is joined: most editors save a
// paragraph as one line, and joining those lines would run headings, list
// items and paragraphs together. A text has a wrap width when nearly all its
// lines are at most that long and, where a line runs on into the next, the
// next line's first word would not have fitted on it; a line is then joined
// to the next exactly there.
//
// Texts of any size are converted piece by piece, so memory does not grow
// with the file: the encoding is found first (EncodingDetector), then the
// source is decoded (TextDecoder) and joined into the device's lines
// (DeviceTextJoiner), each holding only what spans the edge of a piece, and
// the joiner the text's first MiB until its wrap width is known.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "PlainText.h"

namespace dvlink {

struct TextOptions {
  bool lineOriented = false;
  std::vector<std::string> markers;  // empty: no sections are marked
  // The first bytes of the text its wrap width is found from; the output
  // starts once they are in hand.
  size_t wrapSample = 1 << 20;
};

// Finds a source's encoding from its first bytes with the same reader the
// filters use (a byte-order mark, UTF-16 by its zero bytes, UTF-8, else what
// uchardet finds), so the card gets the text speech and preview read.
class EncodingDetector {
 public:
  // The bytes the answer is taken from: the first piece a sender reads.
  static constexpr size_t kSample = 1 << 20;
  void Feed(const char* data, size_t size);
  // True once more bytes cannot change the answer.
  bool Decided() const { return start_.size() >= kSample; }
  filters::Charset Finish();

 private:
  std::string start_;  // the first bytes, up to kSample
};

// Decodes a source piece by piece into UTF-8; bytes that are not text in the
// encoding become U+FFFD.
// UTF-8's runs of ASCII, the bulk of most texts, are copied as they are;
// the rest goes through the converter.
class TextDecoder {
 public:
  explicit TextDecoder(const filters::Charset& charset);
  void Feed(const char* data, size_t size, std::string& out);
  void Finish(std::string& out) {
    if (converter_) converter_->Finish(out);
  }

 private:
  filters::Utf8Converter& Converter();

  filters::Charset charset_;
  bool utf8_;
  size_t toSkip_;                  // UTF-8: bytes of the byte-order mark still to skip
  bool converterHolds_ = false;    // UTF-8: the converter may hold a cut character
  std::optional<filters::Utf8Converter> converter_;  // opened at the first byte that needs it
};

// The width, in characters, at which a text's paragraphs were folded into
// lines; 0 when they were not (one paragraph a line, or too few lines to
// tell).
size_t FindWrapWidth(std::string_view text);

// Turns UTF-8 text, given piece by piece, into the device's lines.
class DeviceTextJoiner {
 public:
  explicit DeviceTextJoiner(const TextOptions& options);
  void Feed(const char* data, size_t size, std::string& out);
  void Finish(std::string& out);

 private:
  void Convert(const char* data, size_t size, std::string& out);
  void EndSample(std::string& out);
  // Whether the line in hand runs on from the line before: that line
  // reached the wrap width and this line's first word would not have fitted.
  bool ContinuesLine() const;
  // Whether the held start of a line is enough to decide it.
  bool HeadDecided() const;
  // A line break or the section mark.
  void Take(char c, std::string& out);
  // The start of a line, up to a break or until it is decided; returns the
  // bytes taken.
  size_t TakeHead(const char* data, size_t size, std::string& out);
  void EndLine(std::string& out);
  void DecideLineStart(std::string& out);
  void StartOutputLine(std::string& out);
  void BodyText(std::string_view text, std::string& out);

  bool lineOriented_;
  bool sampling_;
  size_t sampleSize_;
  std::string sample_;
  size_t wrapWidth_ = 0;
  size_t lineChars_ = 0;        // characters of the line in hand so far
  size_t lineTextChars_ = 0;    // the same up to its last character that is not a blank
  size_t previousLineChars_ = 0;  // the line before, without its trailing blanks
  std::vector<std::string> foldedMarkers_;
  size_t longestMarker_ = 0;
  bool markerStarts_[256] = {};  // the bytes a line may start with to be a section

  size_t outputLines_ = 0;
  bool paragraphOpen_ = false;
  bool sawAnything_ = false;
  bool endsWithBreak_ = false;
  bool lastWasCarriageReturn_ = false;

  // The line in hand: its start is held until it is known whether it is
  // blank, a section or the start of a paragraph; then the rest streams.
  bool lineSeen_ = false;
  bool lineDecided_ = false;
  bool standsAlone_ = false;
  std::string head_;
  size_t headFirstText_ = std::string::npos;  // first byte that is not a blank or a tab
  bool headHasText_ = false;                  // a byte that is not a blank, tab or form feed
  bool headWordEnded_ = false;                // a blank or a tab after the first text
  std::string pendingBlanks_;                 // trailing blanks not yet known to be inside the line
};

// A whole source in UTF-8 (the byte-order mark dropped), read as the
// detector and decoder above read it.
std::string DecodeToUtf8(const std::string& raw);

// The device's form of a whole text (for small texts and tests).
std::string PrepareText(const std::string& raw, const TextOptions& options);

// The markers of "sections.ini" in the folder: keys "1", "2", ... of section
// "Sections" up to the first missing or empty one.
std::vector<std::string> ReadSectionMarkers(const std::string& dataFolder);

}  // namespace dvlink
