/*
 * Runs two text cleaners, one for speech and one for the preview, over tables of inputs and exact
 * results. Both rewrite the string they are given, so the loops hand them a copy and compare that
 * copy afterwards. The speech cleaner keeps letters and spacing and drops control characters and
 * broken UTF-8, while the preview cleaner also folds blank space and cuts away what stands before
 * a content marker. They treat line ends differently: for speech a carriage return is added even
 * where one stands already, for the preview the result is one CR LF.
 */
#include "send/SpeechText.h"

#include <gtest/gtest.h>

namespace {

using send::CleanPreviewText;
using send::MakeSpeechText;

TEST(SpeechTextTest, KeepsEveryLetterAndGivesLineFeedsACarriageReturn) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"café", "café"},                                   // accents are spoken, not dropped
      {"Grüße aus Köln\n", "Grüße aus Köln\r\n"},
      {"Привет, мир", "Привет, мир"},                     // any script
      {"a\r\nb\r\n", "a\r\r\nb\r\r\n"},                   // CR LF becomes CR CR LF
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\rb"},                                   // a lone CR stays
      {"tab\there", "tab\there"},
      {"page\fbreak\x01\x1b[0m\x7f", "pagebreak[0m"},     // control characters go
      {"c\xc2\x85" "d", "cd"},                            // so does a C1 control (NEL)
      {"bad \xe9 byte", "bad  byte"},                     // a Windows-1252 byte is not UTF-8
      {"cut \xe2\x82", "cut "},                           // a sequence cut short
      {"\xc0\xaf overlong", " overlong"},
      {"emoji \xf0\x9f\x93\x96", "emoji \xf0\x9f\x93\x96"},
      {"", ""},
  };
  // Success is expected for every row, also for the empty text and for texts with bad bytes: those
  // bytes are left out and the rest is kept.
  for (const Case& c : cases) {
    std::string text = c.in;
    EXPECT_TRUE(MakeSpeechText(text));
    EXPECT_EQ(text, c.out) << c.in;
  }
}

// An empty line is two CR LF in a row, so five line feeds shrink to two. Lines of spaces count as
// empty, which means spaces have to go before or while breaks are counted. After a marker the same
// start rule holds: the line break behind "begin content" disappears.
TEST(PreviewTextTest, TidiesForTheScreenReader) {
  struct Case { const char* what; std::string in, out; };
  const Case cases[] = {
      {"line feeds become CR LF", "a\nb", "a\r\nb"},
      {"lone CRs become CR LF", "a\rb", "a\r\nb"},
      {"mixed line ends stay", "a\r\nb\nc", "a\r\nb\nc"},
      {"form feeds and DEL go", "a\fb\x7f" "c", "abc"},
      {"runs of spaces become one", "a    b  c", "a b c"},
      {"a line does not start with a space", "a\n   b", "a\r\nb"},
      {"at most one empty line", "a\n\n\n\n\nb", "a\r\n\r\nb"},
      {"one empty line stays", "a\n\nb", "a\r\n\r\nb"},
      {"no line breaks at the start", "\n\n\nText", "Text"},
      {"blank lines made of spaces collapse", "a\n  \n \n   \nb", "a\r\n\r\nb"},
      {"only spaces and line breaks", "  \n \n\n\n   \n\n", ""},
      {"the first line does not start with a space either", "   Title\n", "Title\r\n"},
      {"nothing", "", ""},
      {"the marker cuts the page", "Menu\nHome\nbegin content\nThe story.", "The story."},
      {"the capital marker too", "Menu\r\nBegin Content\r\nThe story.", "The story."},
      {"the later of both markers counts", "Begin Content\nIntro\nbegin content\nBody",
       "Body"},
      {"also when the capital one is later", "begin content\nIntro\nBegin Content\nBody", "Body"},
      {"other spellings are no marker", "BEGIN CONTENT\nBody", "BEGIN CONTENT\r\nBody"},
      {"a marker at the very end leaves nothing", "Menu\nbegin content", ""},
      {"text on the marker's line is kept whole", "begin contentél", "él"},
  };
  for (const Case& c : cases) {
    std::string text = c.in;
    CleanPreviewText(text);
    EXPECT_EQ(text, c.out) << c.what;
  }
}

TEST(PreviewTextTest, ManyEmptyLinesCollapseInOnePass) {
  // A page of blank lines: the result is the same as replacing three line
  // breaks by two until nothing changes.
  std::string text = "a" + std::string(200000, '\n') + "b";
  // 200,000 line feeds come down to two CR LF. Replacing over and over would scan this text many
  // times; a single pass that counts breaks gets there directly.
  CleanPreviewText(text);
  EXPECT_EQ(text, "a\r\n\r\nb");
}

}  // namespace
