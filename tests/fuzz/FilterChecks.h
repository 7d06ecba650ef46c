#pragma once
// What every filter's text must be, whatever the document held.
#include <string>

#include "FuzzSupport.h"
#include "TextBuilder.h"

namespace fuzz_filters {

inline bool IsValidUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

inline void CheckText(const filters::TextBuilder& out) {
  const std::string& text = out.Text();
  if (text.size() > 4096) fuzz::Fail("the text keeps to its limit");
  if (out.Produced() < text.size()) fuzz::Fail("the count covers the kept text");
  if (out.Full()) return;  // a cut text may end inside a character
  if (!IsValidUtf8(text)) fuzz::Fail("the text is UTF-8");
  if (text.find('\0') != std::string::npos) fuzz::Fail("no NUL inside the text");
}

}  // namespace fuzz_filters
