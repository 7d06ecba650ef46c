#pragma once
// Text for the device: UTF-8 with CR LF line ends, paragraphs joined unless
// the text is line oriented, and sections marked where a line begins with one
// of the user's section markers (see device/DvLink.h for the device's form).
//
// Texts of any size are converted piece by piece, so memory does not grow
// with the file: the encoding is found first (EncodingDetector), then the
// source is decoded (TextDecoder) and joined into the device's lines
// (DeviceTextJoiner), each holding only what spans the edge of a piece.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dvlink {

struct TextOptions {
  bool lineOriented = false;
  std::vector<std::string> markers;  // empty: no sections are marked
};

enum class TextEncoding { Utf8, Utf16LittleEndian, Utf16BigEndian, Windows1252 };

struct DetectedEncoding {
  TextEncoding encoding = TextEncoding::Utf8;
  size_t markBytes = 0;  // the byte-order mark to skip
};

// Finds a source's encoding from its bytes: a byte-order mark; UTF-16 without
// one by its pattern of zero bytes (every other byte zero in Latin text);
// else UTF-8 when the whole source is valid UTF-8, Windows-1252 when not.
class EncodingDetector {
 public:
  void Feed(const char* data, size_t size);
  // True once more bytes cannot change the answer.
  bool Decided() const { return decided_; }
  DetectedEncoding Finish();

 private:
  void DecideFromStart(bool final);
  void Validate(const unsigned char* data, size_t size);

  std::string start_;  // the first bytes, until the start is decided
  bool startDecided_ = false;
  bool decided_ = false;
  DetectedEncoding result_;
  int pendingContinuations_ = 0;  // UTF-8 continuation bytes still expected
  bool valid_ = true;
};

// Decodes a source piece by piece into UTF-8.
class TextDecoder {
 public:
  explicit TextDecoder(DetectedEncoding encoding) : encoding_(encoding) {}
  void Feed(const char* data, size_t size, std::string& out);
  void Finish(std::string& out);

 private:
  void FeedUtf16(const unsigned char* data, size_t size, std::string& out);

  DetectedEncoding encoding_;
  size_t skipped_ = 0;       // bytes of the mark skipped so far
  int carry_ = -1;           // UTF-16: the first byte of a unit cut by a piece edge
  uint32_t highSurrogate_ = 0;
};

// Turns UTF-8 text, given piece by piece, into the device's lines.
class DeviceTextJoiner {
 public:
  explicit DeviceTextJoiner(const TextOptions& options);
  void Feed(const char* data, size_t size, std::string& out);
  void Finish(std::string& out);

 private:
  void Take(char c, std::string& out);
  void EndLine(std::string& out);
  void DecideLineStart(std::string& out);
  void StartOutputLine(std::string& out);
  void BodyChar(char c, std::string& out);

  bool lineOriented_;
  std::vector<std::string> foldedMarkers_;
  size_t longestMarker_ = 0;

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
  std::string pendingBlanks_;                 // trailing blanks not yet known to be inside the line
};

// UTF-8 from UTF-8 (the byte-order mark dropped), UTF-16 with a byte-order
// mark or without one, or Windows-1252 (any text that is not valid UTF-8).
std::string DecodeToUtf8(const std::string& raw);

// The device's form of a whole text (for small texts and tests).
std::string PrepareText(const std::string& raw, const TextOptions& options);

// The markers of "sections.ini" in the folder: keys "1", "2", ... of section
// "Sections" up to the first missing or empty one.
std::vector<std::string> ReadSectionMarkers(const std::string& dataFolder);

}  // namespace dvlink
