#pragma once
// Reading a book's text files: their size is bounded, and their character
// set honoured. Older DAISY 2.02 books are often written in windows-1252 or
// ISO-8859-1; the parsers and everything the reader writes work in UTF-8, so
// each file is converted on the way in.
#include <cstdint>
#include <string>

namespace reader {

// No file of a book's text (page, package, SMIL, DTBook) is larger; a larger
// one is refused before it is read.
constexpr uint64_t kMaxBookFileBytes = 128ull << 20;

// Reads a regular file of at most kMaxBookFileBytes and converts it with
// BookTextToUtf8. On failure `error` names the file and says why.
bool ReadBookFile(const std::string& path, bool html, std::string& text, std::string& error);

// The character set a file names for itself, lower case: its byte-order
// mark, the encoding of its XML declaration or, for HTML, the charset of a
// meta element near its start. Empty when it names none.
std::string DeclaredCharset(const std::string& bytes, bool html);

// The file's text as valid UTF-8, without a byte-order mark. A file that
// names no character set (or one unknown here) is taken as UTF-8 when it is
// valid UTF-8 and as windows-1252 otherwise; ISO-8859-1 and ASCII are read
// as windows-1252, as web browsers do. Bytes that are not valid in the
// character set become U+FFFD. The XML declaration is left as it is: parse
// the result as UTF-8.
std::string BookTextToUtf8(const std::string& bytes, bool html);

}  // namespace reader
