#pragma once
// An HTML file of a book (ncc.html, DAISY 2.02 text) parsed with gumbo, after
// its character set is honoured (see TextEncoding.h). The parser's work grows
// with the depth of the elements for every element, so a page is measured
// first in one linear pass and refused, with a message, when it nests deeper
// or holds more elements than any book's page; a nesting guard that the
// parser could be led past would let a small file take minutes.
#include <gumbo.h>

#include <cstddef>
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

// What one pass over an HTML text finds.
struct HtmlShape {
  // An upper estimate of how deep the parser will nest its elements: end
  // tags close only what the parser would close, an end tag without its
  // start tag closes nothing.
  int deepest = 0;
  size_t elements = 0;  // start tags
};

// Measures `html` and gives it back in `parsed` with the XHTML habit of
// closing an empty element in its start tag ("<a id='p1'/>", "<div/>")
// written out as start and end tag, which is what the author meant; an HTML
// parser would otherwise leave each such element open around the rest of
// the page. Linear in the size of the text. The pass stops as soon as the
// nesting is deeper than `stopDeeperThan`.
HtmlShape ScanHtml(const std::string& html, std::string& parsed, int stopDeeperThan);

}  // namespace reader
