#include "send/PreviewContent.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iconv.h>

#include "device/FilterPlugin.h"
#include "platform/TextPath.h"
#include "send/SendRules.h"

namespace send {
namespace {

// Length of the UTF-8 sequence that starts with `lead`, 0 when it cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether bytes[at] starts a whole, well-formed character of `length` bytes
// (no overlong forms, no surrogates, nothing above U+10FFFF).
bool WellFormedAt(const std::string& bytes, size_t at, size_t length) {
  if (at + length > bytes.size()) return false;
  const auto b = [&](size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
  for (size_t i = 1; i < length; ++i)
    if ((b(i) & 0xC0) != 0x80) return false;
  if (length == 3) {
    if (b(0) == 0xE0 && b(1) < 0xA0) return false;
    if (b(0) == 0xED && b(1) >= 0xA0) return false;
  }
  if (length == 4) {
    if (b(0) == 0xF0 && b(1) < 0x90) return false;
    if (b(0) == 0xF4 && b(1) >= 0x90) return false;
  }
  return true;
}

// The length of the text that is valid UTF-8, once a character cut at the
// very end is left out; npos when the text is not UTF-8.
size_t ValidUtf8Length(const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    size_t length = SequenceLength(static_cast<unsigned char>(bytes[at]));
    if (length == 0) return std::string::npos;
    if (at + length > bytes.size()) {
      // Cut by the read limit: the bytes that are there must still fit.
      for (size_t i = at + 1; i < bytes.size(); ++i)
        if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return std::string::npos;
      return at;
    }
    if (!WellFormedAt(bytes, at, length)) return std::string::npos;
    at += length;
  }
  return at;
}

// Converts with iconv; a sequence it cannot read becomes U+FFFD and is
// stepped over by `unit` bytes; a piece cut at the end is left out.
std::string Convert(const char* from, const std::string& bytes, size_t unit) {
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out;
  char buffer[4096];
  char* in = const_cast<char*>(bytes.data());
  size_t left = bytes.size();
  while (left > 0) {
    char* dst = buffer;
    size_t room = sizeof buffer;
    size_t done = iconv(cd, &in, &left, &dst, &room);
    out.append(buffer, static_cast<size_t>(dst - buffer));
    if (done != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) continue;
    if (errno == EINVAL) break;  // cut at the end
    out += "\xEF\xBF\xBD";
    size_t skip = std::min(unit, left);
    in += skip;
    left -= skip;
  }
  iconv_close(cd);
  return out;
}

}  // namespace

PreviewKind PreviewKindOf(const std::string& pcPath, const std::string& defaultExtension) {
  std::string ext = platform::ToLowerAscii(PcExtension(pcPath));
  if (ext.empty()) ext = "." + platform::ToLowerAscii(defaultExtension);
  if (IsTalkingBookStart(pcPath)) return PreviewKind::TalkingBook;
  if (ext == ".txt") return PreviewKind::Text;
  if (ext == ".brl" || ext == ".brf") return PreviewKind::Braille;
  if (DocumentFilterFor(ext.c_str())) return PreviewKind::Document;
  if (ext == ".mp3" || ext == ".mp2" || ext == ".mpg" || ext == ".wav") return PreviewKind::Audio;
  if (ext == ".aa") return PreviewKind::AudioBook;
  return PreviewKind::None;
}

std::string PreviewBytesAsUtf8(const std::string& bytes) {
  const auto starts = [&bytes](const char* mark, size_t n) { return bytes.compare(0, n, mark, n) == 0; };
  if (starts("\xEF\xBB\xBF", 3)) return PreviewBytesAsUtf8(bytes.substr(3));
  // iconv reads the mark and drops it.
  if (starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) return Convert("UTF-16", bytes, 2);
  size_t valid = ValidUtf8Length(bytes);
  if (valid != std::string::npos) return bytes.substr(0, valid);
  return Convert("WINDOWS-1252", bytes, 1);
}

std::string CutUtf8(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  // Back to the start of the character the limit falls into.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void UndoSpeechLineEnds(std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 2 < text.size() && text[i + 1] == '\r' && text[i + 2] == '\n') continue;
    out += text[i];
  }
  text.swap(out);
}

std::string AudioPreviewLines(const std::string& pcPath, const AudioTagTexts* tags, int32_t lengthMs) {
  std::string text = "Previewing " + pcPath;
  if (tags) {
    const std::pair<const char*, const std::string*> lines[] = {{"Title", &tags->title},
                                                                {"Artist", &tags->artist},
                                                                {"Album", &tags->album},
                                                                {"Year", &tags->year},
                                                                {"Comments", &tags->comments}};
    for (const auto& [label, value] : lines)
      if (!value->empty()) text += std::string("\r\n") + label + ": " + *value;
  }
  const int32_t seconds = lengthMs > 0 ? lengthMs / 1000 : 0;
  char time[48];
  std::snprintf(time, sizeof time, "\r\nTime: %02i:%02i:%02i", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text + time;
}

std::string AudioBookPreviewLines(const std::string& pcPath, const std::string& title, const std::string& description,
                                  bool hasSample) {
  std::string text = "Previewing " + pcPath;
  if (!title.empty()) text += "\r\nTitle: " + title;
  if (!description.empty()) text += "\r\nDescription: " + description;
  if (hasSample) text += "\r\nSample: the title and description, spoken";
  return text;
}

}  // namespace send
