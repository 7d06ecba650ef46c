#pragma once
// Plain text in any common encoding to UTF-8: a byte-order mark, UTF-16
// without one (found by its zero bytes), UTF-8, and else the encoding that
// uchardet finds (Windows-1252, the ISO-8859 family, and more); iconv
// converts. Bytes that are not text in the encoding become U+FFFD.
#include <cstddef>
#include <iconv.h>
#include <string>

#include "TextBuilder.h"

namespace filters {

struct Charset {
  std::string name;     // an iconv name
  size_t markBytes = 0;  // the byte-order mark to skip
};

// The encoding of a text from its first bytes (a megabyte is plenty).
Charset DetectCharset(const char* data, size_t size);

// Converts a text piece by piece; a character cut by a piece's edge is kept
// for the next piece.
class Utf8Converter {
 public:
  explicit Utf8Converter(const Charset& charset);
  ~Utf8Converter();
  Utf8Converter(const Utf8Converter&) = delete;
  Utf8Converter& operator=(const Utf8Converter&) = delete;
  void Feed(const char* data, size_t size, std::string& out);
  void Finish(std::string& out);

 private:
  void Convert(bool final, std::string& out);

  iconv_t cd_;
  size_t unitSize_;      // bytes skipped after a byte that is not text
  size_t toSkip_;        // of the byte-order mark
  std::string pending_;  // input not converted yet
};

// A whole text (for texts already in memory).
std::string ConvertToUtf8(const std::string& raw);

// Reads the file into `out` (its own line ends kept), stopping once the
// builder is full. False when the file cannot be read.
bool ReadPlainTextFile(const std::string& path, TextBuilder& out);

}  // namespace filters
