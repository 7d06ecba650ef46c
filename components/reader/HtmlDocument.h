#pragma once
// An HTML file of a book (ncc.html, DAISY 2.02 text) parsed with gumbo.
// Documents nested far deeper than any book are refused before parsing:
// the parser slows down badly on them and frees its tree recursively.
#include <gumbo.h>

#include <string>

namespace reader {

class HtmlDocument {
 public:
  HtmlDocument() = default;
  ~HtmlDocument();
  HtmlDocument(const HtmlDocument&) = delete;
  HtmlDocument& operator=(const HtmlDocument&) = delete;

  bool Load(const std::string& path, std::string& error);
  const GumboNode* Root() const { return output_ ? output_->root : nullptr; }
  // True when the file holds nothing but white space.
  bool Blank() const { return text_.find_first_not_of(" \t\r\n") == std::string::npos; }

 private:
  std::string text_;
  GumboOutput* output_ = nullptr;
};

// An upper estimate of how deep the elements of an HTML text nest (elements
// that close themselves or are closed by their next sibling do not count).
int EstimateHtmlNesting(const std::string& html);

}  // namespace reader
