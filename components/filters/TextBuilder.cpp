#include "TextBuilder.h"

#include <cstdint>
#include <cstring>

namespace filters {

namespace {

// The length of the UTF-8 character at `at`, or 0 when the bytes there are
// not one (a stray continuation, a cut or overlong form, a surrogate).
size_t CharacterLength(std::string_view s, size_t at) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(at);
  if (c == 0) return 0;  // a NUL would end the text early for whoever reads it
  if (c < 0x80) return 1;
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || at + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((b(at + k) & 0xC0) != 0x80) return 0;
  if (c == 0xE0 && b(at + 1) < 0xA0) return 0;   // overlong
  if (c == 0xED && b(at + 1) >= 0xA0) return 0;  // a surrogate
  if (c == 0xF0 && b(at + 1) < 0x90) return 0;   // overlong
  if (c == 0xF4 && b(at + 1) >= 0x90) return 0;  // past U+10FFFF
  return n;
}

}  // namespace

void TextBuilder::Emit(std::string_view bytes) {
  if (bytes.empty()) return;
  // Readers pass on what their documents hold; the text out is UTF-8 all
  // the same: a NUL, or a byte that is not part of a character, becomes U+FFFD.
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t n = CharacterLength(bytes, at);
    if (n == 0) break;
    at += n;
  }
  if (at < bytes.size()) {
    std::string clean(bytes.substr(0, at));
    while (at < bytes.size()) {
      const size_t n = CharacterLength(bytes, at);
      if (n == 0) {
        clean += "\xEF\xBF\xBD";
        ++at;
      } else {
        clean.append(bytes.substr(at, n));
        at += n;
      }
    }
    return EmitValid(clean);
  }
  EmitValid(bytes);
}

void TextBuilder::EmitValid(std::string_view bytes) {
  const size_t room = produced_ < limit_ ? limit_ - produced_ : 0;
  text_.append(bytes.data(), bytes.size() < room ? bytes.size() : room);
  produced_ += bytes.size();
}

void TextBuilder::FlushSeparator() {
  if (started_) {
    switch (pending_) {
      case kBlank: Emit(" "); break;
      case kTab: Emit("\t"); break;
      case kLine: Emit("\n"); break;
      case kParagraph: Emit("\n\n"); break;
      case kNone: break;
    }
  }
  if (pendingPages_ > 0) Emit(std::string(pendingPages_, '\f'));
  pendingPages_ = 0;
  pending_ = kNone;
  started_ = true;
}

void TextBuilder::Words(std::string_view utf8) {
  size_t i = 0;
  while (i < utf8.size()) {
    const char c = utf8[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      Want(kBlank);
      ++i;
      continue;
    }
    size_t end = i;
    while (end < utf8.size() && utf8[end] != ' ' && utf8[end] != '\t' && utf8[end] != '\n' && utf8[end] != '\r' &&
           utf8[end] != '\f' && utf8[end] != '\v')
      ++end;
    FlushSeparator();
    Emit(utf8.substr(i, end - i));
    i = end;
  }
}

void TextBuilder::Literal(std::string_view utf8) {
  if (utf8.empty()) return;
  FlushSeparator();
  Emit(utf8);
}

bool DeliverText(const std::string& text, size_t produced, char* buffer, uint32_t bufferSize, uint32_t* count) {
  if (!buffer || bufferSize == 0) return false;
  size_t keep = text.size();
  if (keep >= bufferSize) {
    keep = bufferSize - 1;
    // Never end inside a character: back up to the start of the one cut.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
  }
  std::memcpy(buffer, text.data(), keep);
  buffer[keep] = '\0';
  if (produced < text.size()) produced = text.size();
  if (count) *count = produced > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(produced);
  return true;
}

}  // namespace filters
