// The readers inside the filter plug-ins on their own: the text builder's
// breaks and limit, the encoding detection and piecewise conversion, the
// web page and Word package details.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DocxText.h"
#include "HtmlText.h"
#include "ListNumbers.h"
#include "PlainText.h"
#include "RtfText.h"
#include "TextBuilder.h"
#include "support/DocumentFixtures.h"
#include "support/TempDir.h"

namespace filters {
namespace {

using testing_support::TempDir;
using testing_support::WordDocumentXml;

TEST(TextBuilderTest, BreaksNeverLeadTrailOrPileUpAndTheLimitOnlyCounts) {
  // The limit is far above this text, so only the handling of breaks shows here; the builder at
  // the end of the test is small enough for the limit to act.
  TextBuilder out(1000);
  // Asked for before there is any text, so nothing may come of it: the expected text starts
  // straight at "Hello".
  out.ParagraphBreak();
  // Blanks, the tab and the newline between the words shrink to one blank, and the blanks at both
  // ends vanish.
  out.Words("  Hello \t\n world ");
  out.Tab();
  out.LineBreak();  // the stronger break wins
  out.Words("next");
  // The reverse order of the pair above: a weaker line break after a paragraph break must not
  // reduce it, nor add a third newline. The paragraph break after "last" leaves nothing, as no
  // words follow it.
  out.ParagraphBreak();
  out.LineBreak();
  out.Words("last");
  out.ParagraphBreak();
  EXPECT_EQ(out.Text(), "Hello world\nnext\n\nlast");

  // What a document holds is passed on as UTF-8 whatever its bytes were.
  TextBuilder mixed(1000);
  // One valid two-byte character, a lead byte without its continuation, an encoded surrogate, an
  // overlong form and a valid four-byte character. Valid ones pass unchanged. The lone lead byte
  // gives one U+FFFD, and the surrogate and the overlong form give one for each of their bytes, so
  // three and two.
  mixed.Words("ok \xC3\xA9 bad\xCF end \xED\xA0\x80 \xC0\xAF \xF0\x9F\x98\x80");
  // The length is given because a view made from the bare literal would end at the zero byte. That
  // zero must come out as U+FFFD as well.
  mixed.Literal(std::string_view("a\0b", 3));
  // The literals are split before "a" and "b" because both are hex digits and would otherwise be
  // read as part of the escape in front of them.
  EXPECT_EQ(mixed.Text(), "ok \xC3\xA9 bad\xEF\xBF\xBD end \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD "
                          "\xEF\xBF\xBD\xEF\xBF\xBD \xF0\x9F\x98\x80" "a\xEF\xBF\xBD" "b");

  TextBuilder small(5);
  small.Words("abc defgh");
  // Five of the nine bytes fit, so the text ends inside the second word at "abc d", while Produced
  // goes on counting to 9. A caller can thus tell how much there was beyond what was kept.
  EXPECT_TRUE(small.Full());
  EXPECT_EQ(small.Text(), "abc d");
  EXPECT_EQ(small.Produced(), 9u);
}

TEST(PlainTextTest, EncodingIsFoundByMarkZerosValidityOrDetection) {
  std::string utf16NoMark;
  // Each ASCII character is followed by a zero byte, which is UTF-16 with the low byte first. With
  // no mark in front, the zeros are the only hint.
  for (char c : std::string("Plain words in UTF-16 without a mark\r\n")) utf16NoMark += {c, '\0'};
  struct Case {
    std::string bytes, charset;
    size_t mark;
  };
  // The order follows the test's name: a mark decides first, then the pattern of zero bytes, then
  // whether the bytes are valid UTF-8. Pure ASCII is valid UTF-8 and is reported as such. In the
  // last case \xE9 before a blank cannot be UTF-8, so the name has to come from detection.
  const std::vector<Case> cases = {
      {"\xEF\xBB\xBFtext", "UTF-8", 3},
      {"\xFF\xFEt\0", "UTF-16LE", 2},
      {"\xFE\xFF\0t", "UTF-16BE", 2},
      {utf16NoMark, "UTF-16LE", 0},
      {"d\xC3\xA9j\xC3\xA0 vu", "UTF-8", 0},
      {"only ascii", "UTF-8", 0},
      {"plain English with a caf\xE9 and a na\xEFve r\xE9sum\xE9 of the d\xE9j\xE0 vu", "WINDOWS-1252", 0},
  };
  for (const Case& c : cases) {
    Charset found = DetectCharset(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(found.name, c.charset) << c.bytes;
    // The mark's length is reported apart from the name: 3 bytes for UTF-8, 2 for UTF-16, and 0
    // when the encoding was found some other way.
    EXPECT_EQ(found.markBytes, c.mark) << c.bytes;
  }
  // Another family than Western: Cyrillic in Windows-1251.
  const std::string russian =
      "\xCF\xF0\xE8\xE2\xE5\xF2, \xEA\xE0\xEA \xE4\xE5\xEB\xE0? \xDD\xF2\xEE \xEF\xF0\xEE\xF1\xF2\xEE\xE9 "
      "\xF2\xE5\xEA\xF1\xF2 \xED\xE0 \xF0\xF3\xF1\xF1\xEA\xEE\xEC \xFF\xE7\xFB\xEA\xE5.";
  // Only the first word is compared: six Cyrillic letters of two bytes each in UTF-8 make the 12
  // bytes.
  EXPECT_EQ(ConvertToUtf8(russian).substr(0, 12), "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82");
}

TEST(PlainTextTest, CharactersCutByAPieceEdgeAndBrokenBytesSurvive) {
  const std::string utf8 = "\xC3\xA9t\xC3\xA9 \xF0\x9F\x98\x80 end";
  std::string utf16 = "\xFF\xFE";
  // The loop runs over UTF-16 units, not characters, so the emoji is written as two units, four
  // bytes in all, low byte first.
  for (char16_t u : std::u16string(u"\u00E9t\u00E9 \U0001F600 end")) utf16 += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  for (const std::string& source : {utf8, utf16}) {
    // Detection sees the whole source, but conversion does not. The mark in front of the UTF-16
    // source must be dropped, as the expected text has none.
    Utf8Converter converter(DetectCharset(source.data(), source.size()));
    std::string out;
    // Every character of more than one byte is cut here, so the converter has to keep the
    // unfinished bytes from one call to the next.
    for (char c : source) converter.Feed(&c, 1, out);  // one byte at a time
    converter.Finish(out);
    EXPECT_EQ(out, utf8);
  }
  // A byte that is not UTF-8 inside a UTF-8 text, and a text cut in a character.
  Utf8Converter converter({"UTF-8", 0});
  std::string out;
  converter.Feed("a\xFF" "b\xC3", 4, out);
  // \xC3 could still be completed by another piece, so only the end of the input settles that it
  // is broken. Finish must therefore come after the last Feed, or the second U+FFFD would be
  // missing.
  converter.Finish(out);
  EXPECT_EQ(out, "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST(HtmlTextTest, DeclaredCharsetPreformattedTextAndUnknownBytes) {
  struct Case {
    std::string html, expected;
  };
  // The later cases fix what counts as text. Inside pre, double blanks and newlines stay; &lt;
  // becomes a plain character and opens no tag; &nbsp; stays a no-break space next to the ordinary
  // blank instead of merging with it. The contents of noscript and template are left out.
  const std::vector<Case> cases = {
      // Greek declared as ISO-8859-7: the bytes are not Latin-1.
      {"<html><head><meta charset=\"iso-8859-7\"></head><body><p>\xE3\xE5\xE9\xDC</p></body></html>",
       "\xCE\xB3\xCE\xB5\xCE\xB9\xCE\xAC"},
      {"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\"></head>"
       "<body>\x93Hi\x94</body></html>",
       "\xE2\x80\x9CHi\xE2\x80\x9D"},
      // No declaration and not UTF-8: found as for plain text.
      {"<p>caf\xE9 cr\xE8me br\xFBl\xE9" "e and more French words for the detector</p>",
       "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e and more French words for the detector"},
      {"<pre>line  one\nline two</pre><p>&lt;tag&gt; &#233; &nbsp;x</p>",
       "line  one\nline two\n\n<tag> \xC3\xA9 \xC2\xA0x"},
      {"<body><noscript>turn on scripts</noscript><template><p>later</p></template>visible</body>", "visible"},
  };
  for (const Case& c : cases) {
    TextBuilder out(1 << 20);
    EXPECT_TRUE(HtmlToText(c.html, out)) << c.html;
    EXPECT_EQ(out.Text(), c.expected) << c.html;
  }
}

TEST(ListNumbersTest, NumbersLettersAndRomanNumbers) {
  struct Case {
    long n;
    ListNumbering numbering;
    LettersPastZ past;
    std::string expected;
  };
  // Past z, Repeat writes the same letter again: 28 is 26 + 2, so the second letter twice, "bb".
  // Count carries on as in spreadsheet columns: 28 is 1 * 26 + 2, so "ab". A number that letters
  // or Roman digits do not suit falls back to decimal; two billion in repeated letters would take
  // some 77 million of them. None gives an empty string.
  const std::vector<Case> cases = {
      {3, ListNumbering::Decimal, LettersPastZ::Repeat, "3"},
      {1, ListNumbering::LowerLetter, LettersPastZ::Repeat, "a"},
      {26, ListNumbering::UpperLetter, LettersPastZ::Repeat, "Z"},
      {28, ListNumbering::LowerLetter, LettersPastZ::Repeat, "bb"},   // word processors
      {28, ListNumbering::LowerLetter, LettersPastZ::Count, "ab"},    // web pages
      {1994, ListNumbering::UpperRoman, LettersPastZ::Repeat, "MCMXCIV"},
      {4, ListNumbering::LowerRoman, LettersPastZ::Repeat, "iv"},
      {0, ListNumbering::LowerLetter, LettersPastZ::Repeat, "0"},     // nothing to write in letters
      {5000, ListNumbering::LowerRoman, LettersPastZ::Repeat, "5000"},
      {2000000000, ListNumbering::LowerLetter, LettersPastZ::Repeat, "2000000000"},
      {7, ListNumbering::None, LettersPastZ::Repeat, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ListNumber(c.n, c.numbering, c.past), c.expected) << c.n;
}

TEST(HtmlTextTest, OrderedListsNumberTheirItems) {
  // Items are left unclosed on purpose, as real pages do. A number shares the line with its item's
  // text even when that sits in a p. An li value sets the count for the items after it too, so 4
  // is followed by 5. An inner list counts by itself and the outer one resumes at 2. An empty item
  // uses up its number but writes nothing, hence "2. second" alone.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<ol><li>one<li>two</ol>", "1. one\n\n2. two"},
      {"<ol type=\"a\" start=\"3\"><li><p>cee</p><li>dee</ol>", "c. cee\n\nd. dee"},
      {"<ol type=\"I\"><li value=\"4\">four<li>five</ol>", "IV. four\n\nV. five"},
      {"<ol><li>outer<ol type=\"i\"><li>inner</ol><li>next</ol><ul><li>bullet</ul>",
       "1. outer\n\ni. inner\n\n2. next\n\nbullet"},
      {"<ol><li></li><li>second</ol>", "2. second"},
  };
  for (const auto& [html, expected] : cases) {
    TextBuilder out(1 << 20);
    EXPECT_TRUE(HtmlToText(html, out)) << html;
    EXPECT_EQ(out.Text(), expected) << html;
  }
}

TEST(RtfTextTest, NotesMoveBehindTheBodyAndListTextStays) {
  // A note's group leaves the body and is put before the document's last brace, with its number in
  // front. \chftn becomes [1] in the body and is dropped within the note. "Own." has no \chftn, so
  // its "*" stays in the body, yet the note still takes number 2. For list text only the \listtext
  // or \pntext word goes, and its \tab turns into a blank; a \tab outside stays. After \bin3 the
  // three bytes "{\f" are data, so that brace opens no group.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"{\\rtf1 Body{\\super\\chftn{\\*\\footnote\\pard{\\super\\chftn} Note one.}} more\\par}",
       "{\\rtf1 Body{\\super[1]} more\\par\\par\\pard\\plain{[1] \\pard{\\super} Note one.}}"},
      // Word's form, an endnote and a mark of the writer's own.
      {"{\\rtf1 A{\\chftn {\\footnote\\ftnalt {\\chftn} End.}}B*{\\footnote Own.}}",
       "{\\rtf1 A{[1]}B*\\par\\pard\\plain{[1] {} End.}\\par\\pard\\plain{[2] Own.}}"},
      {"{\\rtf1 {\\listtext\\pard\\plain a)\\tab}Item{\\pntext\\f1 2.\\tab}x\\tab y}",
       "{\\rtf1 {\\pard\\plain a) }Item{\\f1 2. }x\\tab y}"},
      {"{\\rtf1 \\bin3 {\\fx}", "{\\rtf1 \\bin3 {\\fx}"},
  };
  for (const auto& [rtf, expected] : cases) EXPECT_EQ(MoveNotesAndKeepListText(rtf), expected) << rtf;
}

// Old pages leave hundreds of tags open, and a text run may be longer than
// libxml2's default limit: the whole text arrives. A page nested beyond
// what any page needs is refused, never cut.
TEST(HtmlTextTest, DeepPagesAndLongRunsArriveWholeOrAreRefused) {
  std::string unclosed = "<html><body>";
  // Each font element stays open and so holds the next one: the last line lies 400 levels deep.
  for (int i = 0; i < 400; ++i) unclosed += "<font>Line " + std::to_string(i) + "<br>\n";
  TextBuilder deep(1 << 20);
  ASSERT_TRUE(HtmlToText(unclosed + "</body></html>", deep));
  EXPECT_NE(deep.Text().find("Line 399"), std::string::npos) << "cut at " << deep.Text().substr(deep.Text().size() - 12);

  const std::string run(10'000'100, 'x');
  // The limit of 16 MiB is above the run's 10,000,100 characters, so a shortened text could only
  // come from the parser.
  TextBuilder whole(16 << 20);
  ASSERT_TRUE(HtmlToText("<html><body><p>" + run + "END</p></body></html>", whole));
  EXPECT_EQ(whole.Produced(), run.size() + 3);
  // The end is checked besides the count: "END" must follow the run directly, with no break where
  // the parser may have split the text.
  EXPECT_EQ(whole.Text().substr(whole.Text().size() - 4), "xEND");

  std::string hostile = "<html><body>";
  for (int i = 0; i < 5000; ++i) hostile += "<b>";
  TextBuilder refused(1 << 20);
  EXPECT_FALSE(HtmlToText(hostile + "the end</body></html>", refused));
}

TEST(RtfTextTest, EveryUnicodeFallbackBecomesTheOneEscapeUnrtfSkips) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"r\\u233?sum", "r\\u233\\'3fsum"},
      {"r\\u233 xsum", "r\\u233\\'3fsum"},                       // the blank delimits, x is the fall-back
      {"\\u233\\'e9x", "\\u233\\'3fx"},                           // an escape as the fall-back
      {"\\uc0\\u233 x", "\\u233\\'3fx"},                          // no fall-back at all
      {"\\uc2 \\u8364\\'80\\'80x", "\\u8364\\'3fx"},              // two characters of fall-back
      {"{\\uc0 a}\\u233?x", "{a}\\u233\\'3fx"},                      // \\uc ends with its group
      {"\\u-3?x", "\\u-3\\'3fx"},
      {"\\u233}", "\\u233\\'3f}"},                                 // cut short by the group's end
      {"\\bin3 \\u1?x", "\\bin3 \\u1?x"},                          // binary data stays as it is
      {"\\\\u233?", "\\\\u233?"},                                  // an escaped backslash, not a word
      {"\\upr{a}\\ul x", "\\upr{a}\\ul x"},
  };
  for (const auto& [rtf, expected] : cases) EXPECT_EQ(NormaliseUnicodeFallbacks(rtf), expected) << rtf;
}

TEST(DocxTextTest, CellsLineBreaksEndnotesAndSecondCopiesOfDrawings) {
  TempDir temp;
  // A cell's two paragraphs are joined by a blank, so the table row stays on one line, and the
  // empty middle cell adds no second tab. The text box is stored twice, as Choice and as Fallback,
  // and may be read only once.
  const std::string body =
      "<w:p><w:r><w:t>First line</w:t><w:br/><w:t>second line</w:t><w:tab/><w:t>tabbed</w:t></w:r></w:p>"
      "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>two</w:t></w:r></w:p><w:p><w:r><w:t>paragraphs</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p/></w:tc><w:tc><w:p><w:r><w:t>last cell</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
      "<w:p><w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
      "<mc:Choice Requires=\"wps\"><w:drawing><w:txbxContent><w:p><w:r><w:t>Box text</w:t></w:r></w:p>"
      "</w:txbxContent></w:drawing></mc:Choice><mc:Fallback><w:pict><w:txbxContent><w:p><w:r><w:t>Box text"
      "</w:t></w:r></w:p></w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>"
      "<w:p><w:r><w:t>See the note</w:t></w:r><w:r><w:endnoteReference w:id=\"1\"/></w:r></w:p>";
  // A part of its own in the package, so it has to declare the w prefix itself. The id 1 ties it
  // to the reference in the body; the text shows up after the body behind the same [1].
  const std::string endnotes =
      "<w:endnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:endnote w:id=\"1\"><w:p><w:r><w:t>At the end.</w:t></w:r></w:p></w:endnote></w:endnotes>";
  ASSERT_TRUE(testing_support::WriteDocx(temp / "d.docx", WordDocumentXml(body), {{"word/endnotes.xml", endnotes}}));
  TextBuilder out(1 << 20);
  ASSERT_TRUE(ReadDocxFile(temp / "d.docx", out));
  EXPECT_EQ(out.Text(),
            "First line\nsecond line tabbed\n\ntwo paragraphs\tlast cell\n\nBox text\n\nSee the note[1]\n\n"
            "[1] At the end.");
}

// Lists take their numbers from the numbering part: lists that share a
// definition count on together, an instance that restarts does so, levels
// nest, bullets are not read; a run that holds only a blank separates words.
TEST(DocxTextTest, ListNumbersAndBlankRuns) {
  TempDir temp;
  const auto item = [](const std::string& numId, int level, const std::string& text) {
    return "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"" + numId +
           "\"/></w:numPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  };
  // Instances 4 and 1 share definition 7, so "first" is a and "second" is b. The deeper item does
  // not disturb the outer count, and "third" is c. Instance 2 restarts at 5, which is e in
  // letters.
  const std::string body = item("4", 0, "first") + item("1", 0, "second") + item("1", 1, "deeper") +
                           item("1", 0, "third") + item("2", 0, "again") + item("3", 0, "bullet") +
                           "<w:p><w:r><w:t>that</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t></w:r>"
                           "<w:r><w:t>\xE2\x80\x9C" "Copyright\xE2\x80\x9D</w:t></w:r><w:r><w:t xml:space=\"preserve\"> </w:t>"
                           "</w:r><w:r><w:t>also</w:t></w:r></w:p>";
  // In lvlText, %1 stands for the current number of level 0 and %2 for that of level 1, each in
  // its own level's format. "%1.%2." below item b therefore reads "b.i.".
  const std::string numbering =
      "<w:numbering xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:abstractNum w:abstractNumId=\"7\"><w:lvl w:ilvl=\"0\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerLetter\"/>"
      "<w:lvlText w:val=\"%1)\"/></w:lvl><w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"lowerRoman\"/>"
      "<w:lvlText w:val=\"%1.%2.\"/></w:lvl></w:abstractNum>"
      "<w:abstractNum w:abstractNumId=\"8\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"*\"/>"
      "</w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"7\"/></w:num>"
      "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"7\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"5\"/>"
      "</w:lvlOverride></w:num>"
      "<w:num w:numId=\"3\"><w:abstractNumId w:val=\"8\"/></w:num>"
      "<w:num w:numId=\"4\"><w:abstractNumId w:val=\"7\"/><w:lvlOverride w:ilvl=\"0\"><w:startOverride w:val=\"1\"/>"
      "</w:lvlOverride></w:num></w:numbering>";
  ASSERT_TRUE(testing_support::WriteDocx(temp / "l.docx", WordDocumentXml(body), {{"word/numbering.xml", numbering}}));
  TextBuilder out(1 << 20);
  ASSERT_TRUE(ReadDocxFile(temp / "l.docx", out));
  EXPECT_EQ(out.Text(),
            "a) first\n\nb) second\n\nb.i. deeper\n\nc) third\n\ne) again\n\nbullet\n\n"
            "that \xE2\x80\x9C" "Copyright\xE2\x80\x9D also");
}

TEST(DocxTextTest, DeeplyNestedContentArrivesWholeOrTheDocumentIsRefused) {
  TempDir temp;
  // Each step adds two elements, so a depth of 150 means 300 nested elements around the paragraph.
  // Every step uses the same pair of tags, so appending to both strings still closes them
  // correctly.
  auto nested = [](int depth, const std::string& text) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<w:sdt><w:sdtContent>";
      close += "</w:sdtContent></w:sdt>";
    }
    return open + "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>" + close;
  };
  ASSERT_TRUE(testing_support::WriteDocx(temp / "deep.docx", WordDocumentXml(nested(150, "deep paragraph"))));
  TextBuilder out(1 << 20);
  ASSERT_TRUE(ReadDocxFile(temp / "deep.docx", out));
  EXPECT_EQ(out.Text(), "deep paragraph");
  ASSERT_TRUE(testing_support::WriteDocx(temp / "hostile.docx", WordDocumentXml(nested(5000, "lost"))));
  TextBuilder refused(1 << 20);
  EXPECT_FALSE(ReadDocxFile(temp / "hostile.docx", refused)) << "refused, never cut";
}

TEST(DocxTextTest, APackageThatUnpacksToMoreThan64MiBIsRefusedBeforeItIsRead) {
  TempDir temp;
  // 65 MiB of text alone already passes the 64 MiB bound, whatever the markup around it adds.
  std::string body = "<w:p><w:r><w:t>" + std::string(65 << 20, 'a') + "</w:t></w:r></w:p>";
  ASSERT_TRUE(testing_support::WriteDocx(temp / "bomb.docx", WordDocumentXml(body)));
  // Swapping with an empty string gives the memory back before the read, which clear() need not
  // do.
  std::string().swap(body);
  // One repeated letter packs very well. The size on the disk therefore cannot be the reason for
  // the refusal, only the unpacked size.
  EXPECT_LT(std::filesystem::file_size(temp / "bomb.docx"), 1u << 20) << "a small file on the disk";
  TextBuilder out(1 << 20);
  EXPECT_FALSE(ReadDocxFile(temp / "bomb.docx", out));
  // Produced also counts what goes beyond the builder's limit, so zero shows that no text reached
  // it at all.
  EXPECT_EQ(out.Produced(), 0u) << "nothing of it was read";
}

}  // namespace
}  // namespace filters
