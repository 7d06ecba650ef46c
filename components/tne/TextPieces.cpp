#include "components/tne/TextPieces.h"

namespace tne {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool EndsSentence(char c) { return c == '.' || c == '!' || c == '?'; }
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The length of the next piece of `rest`, which is longer than maxBytes.
size_t NextCut(std::string_view rest, size_t maxBytes) {
  // A sentence end followed by a space, in the second half of the piece;
  // "3.14" and "e.g." have no space after the point.
  for (size_t i = maxBytes; i > maxBytes / 2; --i) {
    if (IsSpace(rest[i]) && EndsSentence(rest[i - 1])) return i;
  }
  for (size_t i = maxBytes; i > 0; --i) {
    if (IsSpace(rest[i])) return i;
  }
  size_t cut = maxBytes;
  while (cut > 0 && IsContinuationByte(rest[cut])) --cut;
  if (cut > 0) return cut;
  cut = maxBytes;  // one long character: keep it whole
  while (cut < rest.size() && IsContinuationByte(rest[cut])) ++cut;
  return cut;
}

}  // namespace

std::vector<std::string_view> CutIntoPieces(std::string_view text, size_t maxBytes) {
  std::vector<std::string_view> pieces;
  if (maxBytes == 0) maxBytes = 1;
  while (text.size() > maxBytes) {
    size_t cut = NextCut(text, maxBytes);
    pieces.push_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  if (!text.empty()) pieces.push_back(text);
  return pieces;
}

bool EndsWithPause(std::string_view piece) {
  size_t end = piece.size();
  int lineEnds = 0;
  while (end > 0 && IsSpace(piece[end - 1])) {
    if (piece[end - 1] == '\n') ++lineEnds;
    --end;
  }
  if (lineEnds >= 2) return true;
  if (end == 0) return false;
  const char last = piece[end - 1];
  return EndsSentence(last) || last == ':' || last == ';' || last == ',';
}

}  // namespace tne
