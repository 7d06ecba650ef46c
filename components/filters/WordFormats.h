#pragma once
// The formats CvWord reads, chosen by the file's extension (any case).
#include <string>

#include "TextBuilder.h"

namespace filters {

enum class WordFormat { Doc, Docx, Rtf, Html, Unknown };

WordFormat WordFormatOf(const std::string& path);
// The file's text by its format; false for an unknown one or a file its
// reader refuses. A ".doc", ".docx" or ".rtf" that holds RTF or a Word
// package is read as what it holds.
bool ReadWordFile(const std::string& path, TextBuilder& out);

}  // namespace filters
