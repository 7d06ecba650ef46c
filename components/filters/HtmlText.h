#pragma once
// A web page to text through libxml2's HTML parser: the charset the page
// declares is honoured (else UTF-8, else what uchardet finds); scripts,
// styles, the head and comments are dropped; block elements end lines or
// paragraphs; entities are decoded; table cells are separated by tabs.
#include <string>

#include "TextBuilder.h"

namespace filters {

struct HtmlOptions {
  // A <br> ends a paragraph (HTML made from RTF, where <br> stands for \par).
  bool breakEndsParagraph = false;
};

// False when the bytes are not a document libxml2 can read.
bool HtmlToText(const std::string& bytes, TextBuilder& out, const HtmlOptions& options = {});

}  // namespace filters
