#pragma once
// A Word document (.docx) to text: libzip opens the package, pugixml reads
// word/document.xml. Paragraphs and headings become paragraphs, a table row
// becomes one line with its cells separated by tabs, footnotes and endnotes
// follow the body, numbered as their references ("[1]") in the body. Field
// codes, deleted text and the fall-back copies of drawings are left out.
#include <string>

#include "TextBuilder.h"

namespace filters {

// False when the file is not a readable Word package.
bool ReadDocxFile(const std::string& path, TextBuilder& out);
// The same for a package already in memory (fuzzing, tests).
bool DocxToText(const std::string& packageBytes, TextBuilder& out);

}  // namespace filters
