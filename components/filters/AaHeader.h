#pragma once
// The header of a protected audio book (".aa"): the book's own description
// of itself, readable without touching its protected audio.
//
// Layout (every number a 32-bit big-endian unsigned):
//   0   file size
//   4   magic 0x57907536
//   8   n, the number of entries in the table of contents
//   12  0
//   16  n entries of (index, offset, size): blocks of the file
// The second entry of the table names the dictionary block, which holds a
// count of pairs, then for each pair a byte 0, the key's length, the
// value's length, the key and the value. Keys are ASCII ("title",
// "description", "author", ...); values are text, UTF-8 or else Latin-1.
//
// Every length is checked against the bytes there are and against bounds
// of its own: a broken, short or hostile header is refused, never followed.
#include <cstddef>
#include <cstdint>
#include <string>

namespace filters {

inline constexpr uint32_t kAaMagic = 0x57907536u;
// Only this much of the start of a book is read; the header lies there.
inline constexpr size_t kAaHeaderReadLimit = 1u << 20;

struct AaInfo {
  std::string title;
  std::string description;
};

// Reads the title and description from the first bytes of a book; false,
// with `info` empty, when they are not a header of this layout.
bool ParseAaHeader(const unsigned char* data, size_t size, AaInfo& info);
// The same from a file (its first kAaHeaderReadLimit bytes); false when it
// cannot be read or is not a regular file.
bool ReadAaHeader(const std::string& path, AaInfo& info);

}  // namespace filters
