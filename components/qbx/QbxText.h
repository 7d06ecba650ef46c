#pragma once
// Text pieces of the translator: UTF-8 and UTF-32, the case of ASCII
// braille, and reading the table file.
#include <string>
#include <vector>

namespace qbx {

// UTF-8 to code points; a byte that starts no valid sequence becomes U+FFFD.
std::u32string DecodeUtf8(const std::string& text);
std::string EncodeUtf8(const std::u32string& text);

// ASCII braille in the lower-case forms liblouis reads: "A"-"Z" become
// "a"-"z" and "@[\]^" become "`{|}~" (the same cells).
void FoldAsciiBraille(std::u32string& text);

// The table list named by a table file, each name made a full path when
// the file lies beside the table file; empty when the file is missing,
// unreadable or names no table. `readable` tells the two apart.
std::string ReadTableList(const std::string& tableFilePath, bool& readable);

}  // namespace qbx
