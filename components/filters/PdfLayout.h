#pragma once
// The words of a PDF's pages, as the PDF library finds them in reading
// order with their boxes, put together as a reader wants them: one line of
// text per paragraph, a word broken by a hyphen at a line's end joined
// again, a list item's number or bullet in front of its text, and page
// headers, footers and page numbers that repeat from page to page left out.
// No PDF library here: the helper program feeds it.
#include <string>
#include <vector>

#include "TextBuilder.h"

namespace filters {

struct PdfWord {
  std::string text;  // UTF-8
  double left = 0, top = 0, right = 0, bottom = 0;  // points, y grows down the page
  bool spaceAfter = true;
};

using PdfPage = std::vector<PdfWord>;

// Writes the pages' text into `out`; paragraphs end with a paragraph break.
// Each page after the first starts behind a form feed, the device's page mark.
void LayPdfText(const std::vector<PdfPage>& pages, TextBuilder& out);

// The number printed on a page, as a line of its own at its top or foot
// ("12", "- 12 -", "Page 12 of 40"); 0 when it shows none.
long PrintedPageNumber(const PdfPage& page);

}  // namespace filters
