#pragma once
// An OpenDocument text (.odt, or the flat .fodt) to text: libzip opens the
// package, pugixml reads content.xml. Headings and paragraphs become
// paragraphs, list items begin with their number as the document shows it
// ("2.", "b)") or with nothing for bullets, a table row becomes one line
// with its cells separated by tabs, footnotes and endnotes follow the body
// as "[n] text", numbered as their references ("[1]") in the body. Tracked
// deletions, comments and the titles of drawings are left out.
#include <cstdint>
#include <string>

#include "TextBuilder.h"

namespace filters {

// False when the file is not a readable OpenDocument text; `reason` then
// says why (a FILTER_REASON_ code).
bool ReadOdtFile(const std::string& path, TextBuilder& out, int32_t& reason);
// A package (or a flat document) already in memory (fuzzing, tests).
bool OdtToText(const std::string& bytes, TextBuilder& out, int32_t& reason);

}  // namespace filters
