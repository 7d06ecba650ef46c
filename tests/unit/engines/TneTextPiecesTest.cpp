// How the speech engine cuts a long text for its worker processes: pieces
// stay within their size, give the text again when joined, and a piece that
// ends a sentence or paragraph carries the whitespace after it, so that the
// pause the whole text has there is spoken at the piece's end.
#include "components/tne/TextPieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Cut(const std::string& text, size_t maxBytes) {
  std::vector<std::string> pieces;
  for (std::string_view piece : tne::CutIntoPieces(text, maxBytes)) pieces.emplace_back(piece);
  return pieces;
}

TEST(TneTextPiecesTest, CutsAfterTheWhitespaceOfASentenceOrParagraphEnd) {
  struct Case {
    const char* what;
    std::string text;
    size_t maxBytes;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a paragraph's blank line ends the piece", "First one.\n\nSecond one.", 14, {"First one.\n\n", "Second one."}},
      {"a heading without a stop", "Chapter One\n\nIt was late.", 16, {"Chapter One\n\n", "It was late."}},
      {"a sentence end before a later space", "Go now. Then wait here", 15, {"Go now. ", "Then wait here"}},
      {"a decimal point is no sentence end", "Pi is 3.14 and more", 10, {"Pi is ", "3.14 and ", "more"}},
      {"no space: a character boundary", "\xc3\xa9\xc3\xa9\xc3\xa9", 3, {"\xc3\xa9", "\xc3\xa9", "\xc3\xa9"}},
      {"a short text stays whole", "One.\n\nTwo.", 100, {"One.\n\nTwo."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto pieces = Cut(c.text, c.maxBytes);
    EXPECT_EQ(pieces, c.pieces);
    std::string joined;
    for (const auto& piece : pieces) {
      EXPECT_LE(piece.size(), c.maxBytes);
      joined += piece;
    }
    EXPECT_EQ(joined, c.text);
  }
}

TEST(TneTextPiecesTest, APieceEndingASentenceOrParagraphIsSpokenWithItsPause) {
  struct Case {
    const char* piece;
    bool pause;
  };
  const Case cases[] = {
      {"It ended.", true},      {"It ended? ", true},          {"A heading\n\n", true},
      {"A heading\r\n\r\n", true}, {"Then, ", true},           {"in the middle of ", false},
      {"a line\n", false},      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(tne::EndsWithPause(c.piece), c.pause) << '"' << c.piece << '"';
}

}  // namespace
