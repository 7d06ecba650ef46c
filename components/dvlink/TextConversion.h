#pragma once
// Text for the device: UTF-8 with CR LF line ends, paragraphs joined unless
// the text is line oriented, and sections marked where a line begins with one
// of the user's section markers (see device/DvLink.h for the device's form).
#include <string>
#include <vector>

namespace dvlink {

struct TextOptions {
  bool lineOriented = false;
  std::vector<std::string> markers;  // empty: no sections are marked
};

// UTF-8 from UTF-8 (the byte-order mark dropped), UTF-16 with a byte-order
// mark, or Windows-1252 (any text that is not valid UTF-8).
std::string DecodeToUtf8(const std::string& raw);

std::string PrepareText(const std::string& raw, const TextOptions& options);

// The markers of "sections.ini" in the folder: keys "1", "2", ... of section
// "Sections" up to the first missing or empty one.
std::vector<std::string> ReadSectionMarkers(const std::string& dataFolder);

}  // namespace dvlink
