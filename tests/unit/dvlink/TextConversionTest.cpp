// Text preparation for the device and the matching of device names.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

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
      // Too few lines to show a wrap width: each line stays a line.
      {"a\nb\n", false, "a\r\nb\r\n"},
      {"a\nb\n", true, "a\r\nb\r\n"},
      {"a\r\rb", false, "a\r\n\r\nb"},
      {"a  \n  b\nc", false, "a\r\n  b\r\nc"},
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
  EXPECT_EQ(PrepareText("Intro\n  CHAPTER 1\nText\nmore\n", options), "Intro\r\n\x1d  CHAPTER 1\r\nText\r\nmore\r\n");
  options.markers.clear();
  EXPECT_EQ(PrepareText("Chapter 1\nText\n", options), "Chapter 1\r\nText\r\n");
}

// A marker starts a section only as a whole word at the start of a line:
// followed by a blank, a digit, a punctuation mark or the line's end, in
// either case; a line that only starts with its letters is text.
TEST(TextConversion, MarkersMatchOnlyAsWholeWords) {
  TextOptions options;
  options.markers = {"Chapter", "Part", "Section", "***", "Kapitel \xC3\x9C"};
  const std::vector<std::pair<std::string, bool>> lines = {
      {"Chapter 1", true},          {"chapter", true},           {"PART II", true},
      {"Part.", true},              {"Part-2", true},            {"Chapter12", true},
      {"Section:", true},           {"  Section 4", true},       {"Part\xE2\x80\x94the end", true},
      {"Part\xC2\xA0One", true},     {"***", true},               {"***stars", true},
      {"particular things", false}, {"parties were held", false}, {"sections of text", false},
      {"PARTY", false},             {"Chapters", false},         {"Part\xC3\xA9", false},
      {"Kapitel \xC3\x9C" "ber", false},  {"kapitel \xC3\xBC 3", true},
      {"Chaos reigns", false},
  };
  for (const auto& [line, section] : lines) {
    const std::string prepared = PrepareText("Before\n" + line + "\n", options);
    EXPECT_EQ(prepared.find('\x1d') != std::string::npos, section) << line;
    EXPECT_EQ(PreparedInPieces("Before\n" + line + "\n", options, 1), prepared) << line;
  }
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
    // The wrap width found from the whole text, and from a sample shorter
    // than some of the pieces.
    for (size_t sample : {size_t{1} << 20, size_t{7}}) {
      options.wrapSample = sample;
      const std::string whole = PrepareText(raw, options);
      for (size_t piece : {1, 2, 3, 5, 8})
        EXPECT_EQ(PreparedInPieces(raw, options, piece), whole) << "pieces of " << piece << ": " << raw;
    }
  }
  options.wrapSample = 1 << 20;
  // The expected texts of the first and of the blanks, written out.
  options.lineOriented = false;
  EXPECT_EQ(PrepareText(sources[0].first, options),
            "Intro\r\n\x1d  CHAPTER 1\r\nText\r\nmore\r\n\r\n\tindented\r\n");
  EXPECT_EQ(PrepareText(sources[8].first, options), "a \t b\r\n  c\r\n\f\fChapter 2\r\n\r\n\tx  y\r\nP");
  options.lineOriented = true;
  EXPECT_EQ(PrepareText(sources[9].first, options),
            "a \t b  \r\n  c\t\r\n\f\fChapter 2\r\n   \r\n\tx  y\t \r\nP");
}

// Paragraphs of words, each folded greedily at `width` as a text editor or
// a mailer folds them; one line each when width is 0.
std::vector<std::vector<std::string>> FoldedParagraphs(size_t width) {
  static const char* kWords[] = {"the", "harbour", "library", "opened", "in", "spring", "\xC3\x89lodie", "wrote",
                                 "reports", "for", "council", "and", "ferry", "crews", "borrowed", "novels",
                                 "\xE2\x80\x9Cquiet\xE2\x80\x9D", "stove", "a", "of", "remarkably", "long"};
  std::vector<std::vector<std::string>> paragraphs;
  for (size_t p = 0; p < 14; ++p) {
    std::vector<std::string> lines(1);
    size_t chars = 0;
    for (size_t w = 0; w < 12 + (p * 37) % 70; ++w) {
      const std::string word = kWords[(p * 7 + w * 5 + w / 3) % (sizeof kWords / sizeof *kWords)];
      const size_t wordChars = word.size() - std::count_if(word.begin(), word.end(), [](char c) {
                                 return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
                               });
      if (width && chars > 0 && chars + 1 + wordChars > width) {
        lines.emplace_back();
        chars = 0;
      }
      if (chars > 0) {
        lines.back() += ' ';
        ++chars;
      }
      lines.back() += word;
      chars += wordChars;
    }
    paragraphs.push_back(lines);
  }
  return paragraphs;
}

// Text folded at a fixed width is joined into its paragraphs; text written
// a paragraph a line, as most editors save it, keeps every line, headings
// and list items included.
TEST(TextConversion, FoldedTextIsJoinedAndParagraphsOfALineStay) {
  TextOptions options;
  std::string expectedParagraphs;
  for (const auto& lines : FoldedParagraphs(0)) expectedParagraphs += lines[0] + "\r\n\r\n";
  expectedParagraphs.resize(expectedParagraphs.size() - 2);
  for (size_t width : {40, 72, 79}) {
    std::string folded;
    for (const auto& lines : FoldedParagraphs(width)) {
      for (const std::string& line : lines) folded += line + "\n";
      folded += "\n";
    }
    folded.pop_back();
    EXPECT_EQ(PrepareText(folded, options), expectedParagraphs) << "folded at " << width;
  }
  // The same paragraphs a line each, and short lines: nothing is joined.
  std::string oneALine, expected;
  for (const auto& lines : FoldedParagraphs(0)) {
    oneALine += "Heading\n" + lines[0] + "\n";
    expected += "Heading\r\n" + lines[0] + "\r\n";
  }
  EXPECT_EQ(PrepareText(oneALine, options), expected);
  const std::string list = "Shopping\n- bread\n- milk and honey\n- a very long list item that goes on\n- eggs\n- tea\n- jam\n";
  const std::string listPrepared = PrepareText(list, options);
  EXPECT_EQ(std::count(listPrepared.begin(), listPrepared.end(), '\n'), 7);
}

// What LibreOffice saves as text (one paragraph a line) keeps its lines; the
// same text folded at 72 columns by a tool that counts bytes, with and
// without blank lines between the paragraphs, is joined into them.
TEST(TextConversion, RealTextsKeepTheirParagraphs) {
  std::ifstream in(std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/harbour.txt", std::ios::binary);
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> paragraphs;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    line.erase(0, line.find_first_not_of(" \xEF\xBB\xBF"));
    if (!line.empty()) paragraphs.push_back(line);
    at = end + 1;
  }
  ASSERT_GT(paragraphs.size(), 50u);
  const auto outputLines = [](const std::string& prepared) {  // lines with text
    size_t n = 0, at = 0;
    while (at < prepared.size()) {
      size_t end = prepared.find("\r\n", at);
      if (end == std::string::npos) end = prepared.size();
      n += end > at;
      at = end + 2;
    }
    return n;
  };
  TextOptions options;
  EXPECT_EQ(outputLines(PrepareText(text, options)), paragraphs.size());

  std::string withBlankLines, withoutBlankLines;
  for (const std::string& paragraph : paragraphs) {
    std::string folded, line;
    for (size_t at = 0; at < paragraph.size();) {  // fold -s -w 72: bytes, at blanks
      size_t end = paragraph.find(' ', at);
      if (end == std::string::npos) end = paragraph.size();
      const std::string word = paragraph.substr(at, end - at);
      if (!line.empty() && line.size() + 1 + word.size() > 72) {
        folded += line + "\n";
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      at = end + 1;
    }
    folded += line + "\n";
    withBlankLines += folded + "\n";
    withoutBlankLines += folded;
  }
  const std::string joined = PrepareText(withBlankLines, options);
  EXPECT_EQ(outputLines(joined), paragraphs.size());
  EXPECT_NE(joined.find(paragraphs[2] + "\r\n"), std::string::npos);
  const size_t found = outputLines(PrepareText(withoutBlankLines, options));
  EXPECT_GE(found * 10, paragraphs.size() * 9);
  EXPECT_LE(found, paragraphs.size());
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
