#pragma once
// The book's whole text in reading order: one line per heading, paragraph,
// list item, table cell and page number ("Page 12"), UTF-8, lines ended by
// "\n". Read from the text documents the SMIL files show (DTBook XML or
// HTML); a book without any has the labels of its navigation points as text.
#include <cstddef>
#include <string>
#include <unordered_map>

#include "Book.h"
#include "Timeline.h"

namespace reader {

struct BookText {
  std::string text;
  size_t lines = 0;
  bool cut = false;  // stopped at the line limit
  // Byte offset in `text` of the elements with an id ("<absolute path>#<id>").
  std::unordered_map<std::string, size_t> anchors;
};

// maxLines 0 means the whole text.
bool ExtractText(const Book& book, const Timeline& timeline, size_t maxLines, BookText& result,
                 std::string& error);

}  // namespace reader
