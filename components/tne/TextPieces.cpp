#include "components/tne/TextPieces.h"

namespace tne {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool EndsSentence(char c) { return c == '.' || c == '!' || c == '?'; }
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// True when the whitespace just before `at` follows a sentence end or holds a
// blank line: the whole text pauses there.
bool PauseBefore(std::string_view rest, size_t at) {
  int lineEnds = 0;
  while (at > 0 && IsSpace(rest[at - 1])) {
    if (rest[at - 1] == '\n') ++lineEnds;
    --at;
  }
  return lineEnds >= 2 || (at > 0 && EndsSentence(rest[at - 1]));
}

// True when a word starts at `at`: the piece before it ends with the
// whitespace after its last word. That whitespace stays with the piece, as a
// blank line ending a paragraph must for the paragraph's longer pause.
bool WordStartsAt(std::string_view rest, size_t at) {
  return at > 0 && IsSpace(rest[at - 1]) && !IsSpace(rest[at]);
}

// The length of the next piece of `rest`, which is longer than maxBytes.
size_t NextCut(std::string_view rest, size_t maxBytes) {
  // A sentence or paragraph end, in the second half of the piece; "3.14"
  // and "e.g." have no space after the point.
  for (size_t i = maxBytes; i > maxBytes / 2; --i) {
    if (WordStartsAt(rest, i) && PauseBefore(rest, i)) return i;
  }
  for (size_t i = maxBytes; i > 0; --i) {
    if (WordStartsAt(rest, i)) return i;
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
