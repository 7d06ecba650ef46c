#pragma once
// An EPUB book (versions 2 and 3) to text: META-INF/container.xml names the
// package document, whose spine gives the chapters in reading order; each
// chapter goes through the web page reader. The book's title is the first
// paragraph. The headings of the navigation document start lines of their
// own, so that section markers find the chapters. A book protected against copying (an encryption.xml that
// names content other than obfuscated fonts, or a rights.xml) is refused,
// never decrypted.
#include <cstdint>
#include <string>

#include "TextBuilder.h"

namespace filters {

// False when the file is not a readable EPUB book; `reason` then says why
// (a FILTER_REASON_ code).
bool ReadEpubFile(const std::string& path, TextBuilder& out, int32_t& reason);
// A book already in memory (fuzzing, tests).
bool EpubToText(const std::string& bytes, TextBuilder& out, int32_t& reason);

}  // namespace filters
