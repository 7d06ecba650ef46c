#include "send/SpeechPieces.h"

namespace send {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool IsBlank(char c) { return c == ' ' || c == '\r' || c == '\n'; }

bool EndsSentence(std::string_view text, size_t stop) {
  return stop + 1 >= text.size() || IsBlank(text[stop + 1]);
}

}  // namespace

size_t NextSpeechPiece(std::string_view text, size_t from) {
  if (from >= text.size()) return 0;
  // The piece's end: 512 characters on, or the end of the text.
  size_t end = from;
  for (size_t chars = 0; end < text.size() && chars < kSpeechPieceChars; ++chars) {
    ++end;
    while (end < text.size() && IsContinuationByte(text[end])) ++end;
  }
  size_t lastSpace = 0;
  for (size_t i = from; i < end; ++i) {
    char c = text[i];
    if ((c == '.' || c == '!' || c == '?') && EndsSentence(text, i)) {
      // The spaces and line ends after the stop go with it: the blank line
      // that ends a paragraph gives the paragraph's longer pause only at the
      // end of a piece; at the start of the next it is not heard.
      size_t cut = i + 1;
      while (cut < end && IsBlank(text[cut])) ++cut;
      return cut - from;
    }
    if (c == ' ') lastSpace = i + 1;
  }
  // The rest of the text fits: cutting it at a space would only put a pause
  // between two words.
  if (end == text.size()) return end - from;
  return lastSpace ? lastSpace - from : end - from;
}

unsigned SpeechPercent(size_t done, size_t total) {
  if (total == 0) return 0;
  return static_cast<unsigned>(static_cast<unsigned __int128>(done) * 100 / total);
}

std::string SpeechDeviceName(const std::string& deviceName) {
  size_t dot = deviceName.find_last_of('.');
  // A name that is only an extension (".docx") keeps it as its stem.
  if (dot == std::string::npos || dot == 0) return deviceName + ".mp3";
  return deviceName.substr(0, dot) + ".mp3";
}

}  // namespace send
