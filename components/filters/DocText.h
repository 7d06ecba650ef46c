#pragma once
// A Word 97-2003 document (.doc) to text through libwv (wvWare). libwv is
// an old parser of a complex binary format, and it registers GObject types
// that cannot be registered again once a plug-in is freed and loaded anew;
// so it runs in a program of its own, cvdoctext in the program folder,
// started with an argument vector for each document. A document it crashes
// on or takes longer than two minutes over only fails.
//
// What comes out: the body's text; paragraphs become paragraphs, a numbered
// list item starts with its number ("a)"), table cells are separated by tabs
// and a table row is a line; field codes are left out, field results kept;
// 8-bit text is read as Windows-1252 (in the code page of its language for
// Word 6 and 95). Text boxes follow the body, then the footnotes and
// endnotes, each a paragraph beginning "[n]" as its reference in the body
// reads; headers, footers and comments are left out.
#include <string>

#include "TextBuilder.h"

namespace filters {

// The helper program's name in the program folder.
inline constexpr const char* kDocProgram = "cvdoctext";

// Runs the helper in `programFolder`. False when the file is not a Word
// document libwv can read (an encrypted one included) or the helper failed.
bool ReadDocFile(const std::string& path, const std::string& programFolder, TextBuilder& out);

// The reading itself, inside the helper.
bool ExtractDocText(const std::string& path, TextBuilder& out);

}  // namespace filters
