#include "send/SpeechPieces.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using send::NextSpeechPiece;

// The whole text cut into its pieces.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> pieces;
  for (size_t done = 0; done < text.size();) {
    size_t n = NextSpeechPiece(text, done);
    if (n == 0) {
      ADD_FAILURE() << "no progress at " << done;
      break;
    }
    pieces.push_back(text.substr(done, n));
    done += n;
  }
  return pieces;
}

TEST(SpeechPiecesTest, CutsAfterSentencesThenSpacesThenAt512Characters) {
  const std::string noBreaks(1100, 'x');
  const std::string words = std::string(300, 'a') + " " + std::string(300, 'b') + " tail";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> pieces;
  };
  const std::vector<Case> cases = {
      {"no punctuation and no space", noBreaks,
       {std::string(512, 'x'), std::string(512, 'x'), std::string(76, 'x')}},
      {"the last space of the first 512", words,
       {std::string(300, 'a') + " ", std::string(300, 'b') + " tail"}},
      {"a question mark", "Is it here? Yes!\r\nIt is.", {"Is it here? ", "Yes!\r\n", "It is."}},
      {"a decimal number stays whole", "Pi is 3.14 or so. Next", {"Pi is 3.14 or so. ", "Next"}},
      {"an abbreviation's inner stop stays", "Fruit, e.g. apples, grow. Yes",
       {"Fruit, e.g. ", "apples, grow. ", "Yes"}},
      {"a stop before a line feed", "one.\ntwo", {"one.\n", "two"}},
      // The blank line must end the paragraph's last piece: only there is
      // the paragraph's longer pause heard.
      {"a paragraph's blank line", "One.\r\n\r\nTwo.\n\nThree", {"One.\r\n\r\n", "Two.\n\n", "Three"}},
      {"a stop at the end of the text", "www.example.org.", {"www.example.org."}},
      {"a stop and no space: the whole text", "v1.2.3", {"v1.2.3"}},
      {"the ending is its own piece", "Hello.\r\nEnd of file.", {"Hello.\r\n", "End of file."}},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.text), c.pieces) << c.what;
}

TEST(SpeechPiecesTest, CountsCharactersAndNeverSplitsOne) {
  // 600 two-byte letters without a space: the first piece is 512 letters.
  std::string text;
  for (int i = 0; i < 600; ++i) text += "\xc3\xa9";  // é
  std::vector<std::string> pieces = Pieces(text);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].size(), 1024u);
  EXPECT_EQ(pieces[1].size(), 176u);
  // A stop just past the 512th character does not count for the first piece.
  std::string late = std::string(512, 'y') + ". z";
  EXPECT_EQ(NextSpeechPiece(late, 0), 512u);
  // A stop that is the 512th character ends the piece when a space follows.
  std::string edge = std::string(511, 'y') + ". z";
  EXPECT_EQ(NextSpeechPiece(edge, 0), 512u);
  EXPECT_EQ(NextSpeechPiece(edge, 512), 2u);
  // The spaces after a stop go with it only as far as the 512th character.
  std::string spaced = std::string(510, 'y') + ".   z";
  EXPECT_EQ(NextSpeechPiece(spaced, 0), 512u);
  EXPECT_EQ(NextSpeechPiece(edge, edge.size()), 0u);
}

TEST(SpeechPiecesTest, PercentIsWholeAndSafeForEmptyAndHugeTexts) {
  EXPECT_EQ(send::SpeechPercent(0, 0), 0u);
  EXPECT_EQ(send::SpeechPercent(1, 3), 33u);
  EXPECT_EQ(send::SpeechPercent(3, 3), 100u);
  const size_t huge = size_t{1} << 60;
  EXPECT_EQ(send::SpeechPercent(huge / 2, huge), 50u) << "no overflow in done x 100";
}

}  // namespace
