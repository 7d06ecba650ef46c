#pragma once
// A PDF document to text through poppler. A PDF is a complex format that
// many programs write in their own way, so it is read by a program of its
// own, cvpdftext in the program folder, started with an argument vector
// (no shell), within a time limit and a memory bound: a document that
// makes poppler crash or run away only fails. What comes out is laid out
// by PdfLayout: a line per paragraph, broken words joined, running headers
// and footers left out.
#include <cstdint>
#include <string>
#include <vector>

#include "TextBuilder.h"

namespace filters {

// The helper program's name in the program folder.
inline constexpr const char* kPdfProgram = "cvpdftext";

// How the helper ends.
enum PdfExit { kPdfRead = 0, kPdfUnreadable = 1, kPdfUsage = 2, kPdfPassword = 3, kPdfNoText = 4 };

// Runs the helper in `programFolder`. False when the document cannot be
// read; `reason` then says why (a FILTER_REASON_ code: a password, no text).
bool ReadPdfFile(const std::string& path, const std::string& programFolder, TextBuilder& out, int32_t& reason);

// The reading itself, inside the helper: the exit code and the text.
PdfExit ExtractPdfText(const std::string& path, TextBuilder& out);

// How many of a document's first pages tell its page numbering: as many as
// the device compares for braille.
inline constexpr int kPdfNumberedPages = 40;

// The numbers printed on the first `pages` pages, 0 for a page without one,
// read by the helper (--page-numbers). False when the document cannot be read.
bool ReadPdfPageNumbers(const std::string& path, const std::string& programFolder, std::vector<long>& numbers);

// Inside the helper: the page labels' numbers where the document has them,
// else the numbers printed at the pages' tops or feet.
PdfExit ReadPrintedPageNumbers(const std::string& path, int pages, std::vector<long>& numbers);

}  // namespace filters
