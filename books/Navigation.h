#pragma once
// The navigation file the reader program writes for a book: information
// lines ("#key value": identifier, title, type, pages, protection, audio
// encoding) and then one line per navigation point, "POSITION ID LABEL" with
// hexadecimal numbers; the last point is the end marker, whose position is
// the length of the book's audio. Positions are kept as they will be on the
// device, after the playback-speed change (divided by the speed factor).
#include <cstdint>
#include <string>
#include <vector>

namespace books {

enum class BookType { Unknown = -1, Audio = 0, Text = 1 };

struct BookInfo {
  std::string guid;   // the book's identifier; the device name is made from it
  std::string title;
  BookType type = BookType::Unknown;
  uint16_t pagesA = 0;  // first page number; A - 1 is the page offset of a sent range
  uint16_t pagesB = 0;
  bool isProtected = true;  // false only when the file says "no"
  int32_t mp3BitRate = 0;
  int32_t mp3ResampleRate = 0;
  int32_t mp3Mode = 0;  // 1 when the file says 4, else 2; 0 when not told
};

struct NavPoint {
  uint32_t position = 0;  // scaled: where the point starts in the audio written to the device
  int32_t identifier = 0;  // the reader's number of the point, given back to it on its command line
  std::string label;
};

// The size on the device of `raw` bytes of the book's audio (raw / factor),
// and the book's bytes behind `scaled` device bytes (scaled × factor), both
// rounded to the nearest byte. A factor that is not a positive number counts
// as 1; a result beyond 32 bits is held at the largest 32-bit value.
uint32_t ScaledValue(uint32_t raw, double factor);
uint32_t RawValue(uint32_t scaled, double factor);

// Reads the text of a navigation file into `info` and (unless `infoOnly`)
// appends the accepted points to `points`, positions scaled by `factor`.
// Lines that cannot be read are skipped. Throws std::bad_alloc only.
void ParseNavigation(const std::string& text, double factor, bool infoOnly, BookInfo& info,
                     std::vector<NavPoint>& points);

}  // namespace books
