// Text preparation for the device and the matching of device names.
#include <gtest/gtest.h>

#include <algorithm>

#include "DevicePath.h"
#include "TextConversion.h"
#include "TextPieces.h"

namespace dvlink {
namespace {

TEST(TextConversion, SourcesBecomeUtf8) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "plain"},
      {"\xEF\xBB\xBF" "caf\xC3\xA9", "caf\xC3\xA9"},       // UTF-8 with its mark
      {"caf\xE9 \x80", "caf\xC3\xA9 \xE2\x82\xAC"},        // Windows-1252
      {std::string("\xFF\xFEh\0\xE9\0", 6), "h\xC3\xA9"},   // UTF-16 little-endian
      {std::string("\xFE\xFF\0h\0\xE9", 6), "h\xC3\xA9"},   // UTF-16 big-endian
      {"\xC3", "\xEF\xBF\xBD"},                              // a cut UTF-8 sequence at the end is no character
      {std::string("h\0\xE9\0", 4), "h\xC3\xA9"},             // UTF-16 little-endian without a mark
      {std::string("\0h\0\xE9", 4), "h\xC3\xA9"},             // UTF-16 big-endian without a mark
      {std::string("h\0e\0l\0l\0o\0 \0w\0o\0r\0l\0d\0 \0=\xD8\0\xDE", 28), "hello world \xF0\x9F\x98\x80"},  // a surrogate pair, no mark
      {std::string("\xFF\xFE\0\xD8x\0", 6), "\xEF\xBF\xBDx"},  // a high surrogate without its low half
  };
  for (const auto& [raw, utf8] : cases) EXPECT_EQ(DecodeToUtf8(raw), utf8);
}

TEST(TextConversion, ParagraphsAndLineEnds) {
  const std::vector<std::tuple<std::string, bool, std::string>> cases = {
      {"a\nb\n", false, "a b\r\n"},
      {"a\nb\n", true, "a\r\nb\r\n"},
      {"a\r\rb", false, "a\r\n\r\nb"},
      {"a  \n  b\nc", false, "a\r\n  b c"},
      {"", false, ""},
  };
  for (const auto& [raw, lineOriented, expected] : cases) {
    TextOptions options;
    options.lineOriented = lineOriented;
    EXPECT_EQ(PrepareText(raw, options), expected) << raw;
  }
}

TEST(TextConversion, MarkerLinesStartSectionsAndStandAlone) {
  TextOptions options;
  options.markers = {"Chapter"};
  EXPECT_EQ(PrepareText("Intro\n  CHAPTER 1\nText\nmore\n", options), "Intro\r\n\x1d  CHAPTER 1\r\nText more\r\n");
  // A line that starts like a marker but is none, and markers met in either case.
  options.markers = {"Chapter", "Part"};
  EXPECT_EQ(PrepareText("Chaos reigns\nchapter 9\nPARTY\nend\n", options),
            "Chaos reigns\r\n\x1d" "chapter 9\r\n\x1dPARTY\r\nend\r\n");
  options.markers.clear();
  EXPECT_EQ(PrepareText("Chapter 1\nText\n", options), "Chapter 1 Text\r\n");
}

TEST(TextConversion, PiecesGiveTheSameTextAsTheWhole) {
  const std::vector<std::pair<std::string, bool>> sources = {
      {"Intro\r\n  CHAPTER 1   \r\nText\r\nmore  \r\n\r\n\tindented\r\n", false},
      {"a\r\rb\n\x1d\nchapter two\nend without break", false},
      {"line  \r\n  Part 3\r\nx", true},
      {"\xEF\xBB\xBF" "caf\xC3\xA9\nchap\xC3\xAEtre\n", false},
      {"caf\xE9\r\n\x80 Chapter\r\n", false},  // Windows-1252: the invalid byte comes late
      {"\xC3\xEB\xE0\xE2\xE0 \xEF\xE5\xF0\xE2\xE0\xFF\r\n\xCF\xF0\xE8\xE2\xE5\xF2, \xEC\xE8\xF0!\r\n", false},  // Windows-1251
      {std::string("\xFF\xFEh\0i\0\r\0\n\0=\xD8\0\xDE\n\0", 14), false},
      {std::string("C\0h\0a\0p\0t\0e\0r\0 \0\xE9\0\n\0x\0", 22), false},
      // Runs of blanks and tabs inside, at the ends and alone; form feeds
      // before a marker; a last line shorter than any marker.
      {"a \t b  \n  c\t\n\f\fChapter 2\n   \n\tx  y\t \nP", false},
      {"a \t b  \n  c\t\n\f\fChapter 2\n   \n\tx  y\t \nP", true},
  };
  TextOptions options;
  options.markers = {"Chapter", "Part", "CHAP\xC3\x8ETRE"};
  for (const auto& [raw, lineOriented] : sources) {
    options.lineOriented = lineOriented;
    const std::string whole = PrepareText(raw, options);
    for (size_t piece : {1, 2, 3, 5, 8})
      EXPECT_EQ(PreparedInPieces(raw, options, piece), whole) << "pieces of " << piece << ": " << raw;
  }
  // The expected texts of the first and of the blanks, written out.
  options.lineOriented = false;
  EXPECT_EQ(PrepareText(sources[0].first, options),
            "Intro\r\n\x1d  CHAPTER 1\r\nText more\r\n\r\n\tindented\r\n");
  EXPECT_EQ(PrepareText(sources[8].first, options), "a \t b\r\n  c \f\fChapter 2\r\n\r\n\tx  y P");
  options.lineOriented = true;
  EXPECT_EQ(PrepareText(sources[9].first, options),
            "a \t b  \r\n  c\t\r\n\f\fChapter 2\r\n   \r\n\tx  y\t \r\nP");
}

// UTF-8 past the detection's sample may still hold bytes that are not UTF-8:
// the decoder's copy of ASCII runs must give what the converter alone gives,
// in any pieces.
TEST(TextConversion, Utf8DecoderAgreesWithTheConverter) {
  const std::vector<std::pair<filters::Charset, std::string>> sources = {
      {{"UTF-8", 3}, "\xEF\xBB\xBF" "caf\xC3\xA9 na\xC3\xAFve \xF0\x9F\x98\x80 end"},
      {{"UTF-8", 0}, "bad \xC3 byte, \xE2\x82 cut, \xFF\xFE lone, \xED\xA0\x80 surrogate, last \xE2\x82\xAC"},
      {{"UTF-8", 0}, "ends cut \xE2\x82"},
  };
  for (const auto& [charset, raw] : sources) {
    std::string expected;
    filters::Utf8Converter converter(charset);
    converter.Feed(raw.data(), raw.size(), expected);
    converter.Finish(expected);
    for (size_t piece : {1, 2, 3, 7, 64}) {
      TextDecoder decoder(charset);
      std::string out;
      for (size_t at = 0; at < raw.size(); at += piece) decoder.Feed(raw.data() + at, std::min(piece, raw.size() - at), out);
      decoder.Finish(out);
      EXPECT_EQ(out, expected) << "pieces of " << piece << ": " << raw;
    }
  }
}

TEST(DevicePaths, NamesCompareWithoutCase) {
  EXPECT_EQ(FoldName("Books\xC3\x89t\xC3\xA9"), "books\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(FoldName("\xC3\x97"), "\xC3\x97");  // the multiplication sign has no lower case
}

TEST(DevicePaths, SplittingRefusesWaysOut) {
  std::vector<std::string> names;
  const std::vector<std::string> current = {"Books"};
  ASSERT_TRUE(SplitDevicePath("a\\.\\b", "/cards/c", current, names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"Books", "a", "b"}));
  ASSERT_TRUE(SplitDevicePath("/cards/c\\x", "/cards/c", current, names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"x"}));
  ASSERT_TRUE(SplitDevicePath("/cards/cx", "/cards/c", current, names).ok());
  EXPECT_EQ(names, (std::vector<std::string>{"cards", "cx"}));
  for (const char* bad : {"..", "\\a\\..", "\\.QUILLET\\x", "a\\.qltmp-1", "\\a\x01"})
    EXPECT_EQ(SplitDevicePath(bad, "/cards/c", current, names).code, DV_ERR_BAD_PARAMETER) << bad;
  // ".quillet" below the root is an ordinary name.
  EXPECT_TRUE(SplitDevicePath("\\a\\.quillet", "/cards/c", current, names).ok());
}

}  // namespace
}  // namespace dvlink
