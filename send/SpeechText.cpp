#include "send/SpeechText.h"

#include <algorithm>
#include <new>

#include "core/ProgramUtilities.h"

namespace send {
namespace {

// Length of the well-formed UTF-8 sequence at text[i], 0 when the byte there
// does not start one (a stray continuation, an overlong form, a surrogate,
// a code point above U+10FFFF or a sequence cut short).
size_t Utf8SequenceLength(const std::string& text, size_t i, char32_t& cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char lead = byte(i);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  size_t length;
  char32_t min;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, cp = lead & 0x1F, min = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, cp = lead & 0x0F, min = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, cp = lead & 0x07, min = 0x10000;
  else return 0;
  if (text.size() - i < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return length;
}

bool IsDroppedControl(char32_t cp) {
  if (cp == '\t' || cp == '\n' || cp == '\r') return false;
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

bool MakeSpeechText(std::string& text) {
  try {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size();) {
      char32_t cp = 0;
      size_t length = Utf8SequenceLength(text, i, cp);
      if (length == 0) {
        ++i;
        continue;
      }
      if (cp == '\n') out += '\r';
      if (!IsDroppedControl(cp)) out.append(text, i, length);
      i += length;
    }
    text = std::move(out);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void CleanPreviewText(std::string& text) {
  core::ProgramUtilities::NormalizeLineEnds(text);

  // Form feeds and DEL go, runs of spaces become one, and the space that
  // starts a line goes (the first line too, so a page of blanks leaves
  // nothing behind).
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\f' || c == '\x7f') continue;
    if (c == ' ' && (out.empty() || out.back() == ' ' || out.back() == '\n')) continue;
    out += c;
  }

  // At most two CR LF in a row (one empty line), none at the start. One
  // pass over the runs gives what replacing three by two again and again
  // would, without the quadratic cost on a page of empty lines.
  std::string tidy;
  tidy.reserve(out.size());
  size_t i = 0;
  while (i < out.size()) {
    if (out.compare(i, 2, "\r\n") == 0) {
      size_t pairs = 0;
      while (out.compare(i, 2, "\r\n") == 0) {
        ++pairs;
        i += 2;
      }
      if (!tidy.empty()) {
        for (size_t k = 0; k < std::min<size_t>(pairs, 2); ++k) tidy += "\r\n";
      }
      continue;
    }
    tidy += out[i++];
  }

  // Pages saved from a web site may mark where their own content starts.
  size_t upper = tidy.find("Begin Content");
  size_t lower = tidy.find("begin content");
  size_t marker = std::string::npos;
  if (upper != std::string::npos && lower != std::string::npos) marker = std::max(upper, lower);
  else if (upper != std::string::npos) marker = upper;
  else marker = lower;
  if (marker != std::string::npos) {
    size_t from = marker + 13;
    if (tidy.compare(from, 2, "\r\n") == 0) from += 2;
    else if (from < tidy.size() && (tidy[from] == '\n' || tidy[from] == '\r')) from += 1;
    tidy.erase(0, from);
  }
  text = std::move(tidy);
}

}  // namespace send
