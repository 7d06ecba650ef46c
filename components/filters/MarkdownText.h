#pragma once
// A Markdown note (.md, .markdown; CommonMark with GitHub's tables) to text
// through md4c: headings and paragraphs become paragraphs, list items begin
// with their marker ("-", "3.") on a paragraph of their own, code is kept
// line by line as written, a link is its text, a picture its description,
// a table row one line with its cells separated by tabs. Raw HTML tags are
// left out; entities are decoded.
#include <cstdint>
#include <string>

#include "TextBuilder.h"

namespace filters {

// False when the file cannot be read; `reason` then says why.
bool ReadMarkdownFile(const std::string& path, TextBuilder& out, int32_t& reason);
// Any bytes are Markdown; false only when they are beyond the bound.
bool MarkdownToText(const std::string& bytes, TextBuilder& out, int32_t& reason);

}  // namespace filters
