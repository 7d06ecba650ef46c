#include "TextBuilder.h"

#include <cstdint>
#include <cstring>

namespace filters {

void TextBuilder::Emit(std::string_view bytes) {
  if (bytes.empty()) return;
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
