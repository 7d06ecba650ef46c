// The readers of OpenDocument texts, EPUB books, Markdown notes and the
// layout of a PDF's words on their own: what each keeps, drops and joins,
// and the reason each gives when it refuses a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EpubText.h"
#include "MarkdownText.h"
#include "OdtText.h"
#include "PdfLayout.h"
#include "ZipPackage.h"
#include "device/FilterPlugin.h"
#include "support/DocumentFixtures.h"
#include "support/TempDir.h"

namespace filters {
namespace {

using testing_support::TempDir;

// Checks the document readers in-process, without loading a plug-in. For OpenDocument and EPUB,
// small helpers build the XML parts, zip them into a temporary folder and return either the
// reader's text or "refused" with its reason, so that a table of cases compares one string.
// Markdown goes in as a string, and PDF layout as words with made-up coordinates, so neither needs
// a real file. The readers write through a TextBuilder, and the expected strings fix the blank
// lines, tabs and form feeds between blocks exactly.
std::string OdtContent(const std::string& automaticStyles, const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
         "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\">"
         "<office:automatic-styles>" + automaticStyles + "</office:automatic-styles>"
         "<office:body><office:text>" + body + "</office:text></office:body></office:document-content>";
}

// Takes the body first, the other way round from OdtContent, so that a test without list styles
// can leave them out.
std::string Odt(const std::string& body, const std::string& styles = {}) {
  return OdtContent(styles, body);
}

// Reads an ODT package made of these parts; the text, or "refused <reason>".
std::string ReadOdt(const TempDir& temp, const std::vector<std::pair<std::string, std::string>>& parts) {
  // One fixed name for all calls with the same folder: the loops over cases rely on WriteZip
  // replacing the package before.
  const std::string path = temp / "doc.odt";
  EXPECT_TRUE(testing_support::WriteZip(path, parts));
  TextBuilder out(1 << 20);
  // A reader that refuses without giving a reason shows up as "refused -1".
  int32_t reason = -1;
  if (!ReadOdtFile(path, out, reason)) return "refused " + std::to_string(reason);
  return out.Text();
}

TEST(OdtTextTest, HeadingsListsTablesNotesAndWhatIsLeftOut) {
  TempDir temp;
  // L1 numbers its first level "1." and its second "a)"; L2 is a bullet list whose "-" does not
  // appear in the expected text.
  const std::string styles =
      "<text:list-style style:name=\"L1\">"
      "<text:list-level-style-number text:level=\"1\" style:num-suffix=\".\" style:num-format=\"1\"/>"
      "<text:list-level-style-number text:level=\"2\" style:num-suffix=\")\" style:num-format=\"a\"/>"
      "</text:list-style>"
      "<text:list-style style:name=\"L2\"><text:list-level-style-bullet text:level=\"1\" text:bullet-char=\"-\"/>"
      "</text:list-style>";
  // The three blanks of text:s and the tab inside a paragraph each come out as one space, while a
  // tab in the result parts table cells. The list marked continue-numbering goes on at 3 after
  // "Between."; the next one of the same style lacks the mark and starts at 1 again. Tracked
  // changes and the annotation leave nothing, and neither does the covered cell.
  const std::string body =
      "<text:h text:outline-level=\"1\">Caf\xC3\xA9 M\xC3\xBCller</text:h>"
      "<text:p>Two<text:s text:c=\"3\"/>words<text:note text:note-class=\"footnote\"><text:note-citation>1"
      "</text:note-citation><text:note-body><text:p>First note.</text:p></text:note-body></text:note>"
      " and<text:tab/>more.<text:tracked-changes/><office:annotation><text:p>a comment</text:p></office:annotation>"
      "</text:p>"
      "<text:list text:style-name=\"L1\">"
      "<text:list-item><text:p>one</text:p>"
      "<text:list><text:list-item><text:p>inner</text:p></text:list-item>"
      "<text:list-item><text:p>second inner</text:p></text:list-item></text:list></text:list-item>"
      "<text:list-item><text:p>two</text:p></text:list-item></text:list>"
      "<text:p>Between.</text:p>"
      "<text:list text:style-name=\"L1\" text:continue-numbering=\"true\">"
      "<text:list-item><text:p>three</text:p></text:list-item></text:list>"
      "<text:list text:style-name=\"L1\"><text:list-item><text:p>again one</text:p></text:list-item></text:list>"
      "<text:list text:style-name=\"L2\"><text:list-item><text:p>bullet</text:p></text:list-item></text:list>"
      "<table:table><table:table-column/><table:table-row><table:table-cell><text:p>Name</text:p></table:table-cell>"
      "<table:table-cell><text:p>Price</text:p></table:table-cell><table:covered-table-cell/></table:table-row>"
      "</table:table>"
      "<text:p>End<text:note text:note-class=\"endnote\"><text:note-citation>i</text:note-citation>"
      "<text:note-body><text:p>An endnote.</text:p><text:p>Its second paragraph.</text:p></text:note-body>"
      "</text:note></text:p>";
  // Notes are numbered in one run through the document, whatever their citation says: the endnote
  // cited as "i" becomes [2]. Their bodies move behind the text, and only the first paragraph of a
  // note carries its number.
  EXPECT_EQ(ReadOdt(temp, {{"content.xml", OdtContent(styles, body)}}),
            "Caf\xC3\xA9 M\xC3\xBCller\n\nTwo words[1] and more.\n\n1. one\n\na) inner\n\nb) second inner\n\n"
            "2. two\n\nBetween.\n\n3. three\n\n1. again one\n\nbullet\n\nName\tPrice\n\nEnd[2]\n\n"
            "[1] First note.\n\n[2] An endnote.\n\nIts second paragraph.");
}

TEST(OdtTextTest, RefusalsSayWhy) {
  TempDir temp;
  std::string nested = "deep";
  // The result is well-formed XML with 5000 spans inside one another and hardly any text, so only
  // its depth can be the reason to refuse it.
  for (int i = 0; i < 5000; ++i) nested = "<text:span>" + nested + "</text:span>";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;
    int32_t reason;
  };
  // The password case also has content that is no XML, so it must be recognised from the manifest
  // or it would count as damaged. The bomb is 65 MiB of one letter, which packs into a small file;
  // its size shows only on unpacking.
  const std::vector<Case> cases = {
      {"no content", {{"styles.xml", "<a/>"}}, FILTER_REASON_DAMAGED},
      {"a spreadsheet",
       {{"content.xml", "<office:document-content><office:body><office:spreadsheet/></office:body>"
                        "</office:document-content>"}},
       FILTER_REASON_DAMAGED},
      {"broken XML", {{"content.xml", "<office:document-content><office:body"}}, FILTER_REASON_DAMAGED},
      {"saved with a password",
       {{"META-INF/manifest.xml", "<manifest:manifest><manifest:file-entry manifest:full-path=\"content.xml\">"
                                  "<manifest:encryption-data/></manifest:file-entry></manifest:manifest>"},
        {"content.xml", "\x8F\x11 encrypted bytes"}},
       FILTER_REASON_PASSWORD},
      {"nested beyond any document", {{"content.xml", Odt("<text:p>" + nested + "</text:p>")}}, FILTER_REASON_TOO_BIG},
      {"a bomb", {{"content.xml", Odt("<text:p>" + std::string(65 << 20, 'a') + "</text:p>")}}, FILTER_REASON_TOO_BIG},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadOdt(temp, c.parts), "refused " + std::to_string(c.reason)) << c.what;
}

TEST(OdtTextTest, AFlatDocumentReadsAsAPackageDoes) {
  TempDir temp;
  // One XML file instead of a package, with office:document as its root. It goes to the same
  // ReadOdtFile, which has to tell the two forms apart. The span must not add blanks of its own:
  // "Body text." keeps its full stop attached.
  const std::string flat =
      "<?xml version=\"1.0\"?><office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
      "<text:h>Title</text:h><text:p>Body <text:span>text</text:span>.</text:p></office:text></office:body>"
      "</office:document>";
  TextBuilder out(1 << 20);
  int32_t reason = -1;
  ASSERT_TRUE(ReadOdtFile(temp.Write("flat.fodt", flat), out, reason));
  EXPECT_EQ(out.Text(), "Title\n\nBody text.");
}

// An EPUB package of a container, a package document and its chapters.
std::vector<std::pair<std::string, std::string>> Book(const std::vector<std::pair<std::string, std::string>>& chapters,
                                                      std::vector<std::pair<std::string, std::string>> more = {}) {
  // The ids c0, c1 and so on tie a spine entry to its manifest item; both follow the order of the
  // chapters argument.
  std::string manifest, spine;
  for (size_t i = 0; i < chapters.size(); ++i) {
    manifest += "<item id=\"c" + std::to_string(i) + "\" href=\"" + chapters[i].first +
                "\" media-type=\"application/xhtml+xml\"/>";
    spine += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
  }
  // Tests reach into this list by position: 1 is the container and 2 the package document, so new
  // fixed parts belong behind them. The spine also names a picture that is not in the package,
  // which a reader has to pass over.
  std::vector<std::pair<std::string, std::string>> parts = {
      {"mimetype", "application/epub+zip"},
      {"META-INF/container.xml",
       "<?xml version=\"1.0\"?><container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">"
       "<rootfiles><rootfile full-path=\"OPS/book.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles>"
       "</container>"},
      {"OPS/book.opf",
       "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
       "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>\xC3\x89t\xC3\xA9 \xC3\xA0 Li\xC3\xA8ge"
       "</dc:title></metadata><manifest>" + manifest + "<item id=\"pic\" href=\"p.png\" media-type=\"image/png\"/>"
       "</manifest><spine>" + spine + "<itemref idref=\"pic\"/></spine></package>"}};
  // The manifest keeps the reference as written, while the part is stored under its resolved name:
  // "text/z%20first.xhtml" becomes "OPS/text/z first.xhtml". This leans on ResolvePartName, which
  // has a test of its own below.
  for (const auto& [href, xhtml] : chapters) parts.push_back({ResolvePartName("OPS/book.opf", href), xhtml});
  // Appended last, so the positions of the fixed parts hold.
  for (auto& part : more) parts.push_back(part);
  return parts;
}

// The head's title "t" is a trap: it appears in no expected text, so a reader that let it through
// would fail.
std::string Chapter(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t"
         "</title></head><body>" + body + "</body></html>";
}

std::string ReadEpub(const TempDir& temp, const std::vector<std::pair<std::string, std::string>>& parts) {
  // Reused for each package, as in ReadOdt.
  const std::string path = temp / "book.epub";
  EXPECT_TRUE(testing_support::WriteZip(path, parts));
  TextBuilder out(1 << 20);
  int32_t reason = -1;
  if (!ReadEpubFile(path, out, reason)) return "refused " + std::to_string(reason);
  return out.Text();
}

TEST(EpubTextTest, TheTitleThenTheChaptersInTheSpinesOrder) {
  TempDir temp;
  // The spine, not the names, gives the order; a name with a blank is
  // written "%20" in the package document.
  const auto parts = Book({{"text/z%20first.xhtml", Chapter("<h1>One</h1><p>First &amp; foremost.</p>")},
                           {"../OPS/text/a.xhtml", Chapter("<h1>Two</h1><p>Second.</p>")}});
  // The book's dc:title comes first. Sorted by name, "a.xhtml" would stand before "z first.xhtml",
  // so the result proves the spine's order.
  EXPECT_EQ(ReadEpub(temp, parts),
            "\xC3\x89t\xC3\xA9 \xC3\xA0 Li\xC3\xA8ge\n\nOne\n\nFirst & foremost.\n\nTwo\n\nSecond.");
  // Obfuscated fonts do not protect the text.
  const auto fonts = Book({{"a.xhtml", Chapter("<p>Readable.</p>")}},
                          {{"META-INF/encryption.xml",
                            "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                            "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod "
                            "Algorithm=\"http://www.idpf.org/2008/embedding\"/><enc:CipherData><enc:CipherReference "
                            "URI=\"OPS/font.otf\"/></enc:CipherData></enc:EncryptedData></encryption>"}});
  // An encryption.xml alone is no reason to refuse; here it lists only a font, under the font
  // embedding algorithm.
  EXPECT_EQ(ReadEpub(temp, fonts), "\xC3\x89t\xC3\xA9 \xC3\xA0 Li\xC3\xA8ge\n\nReadable.");
}

// The chapters the navigation names start lines of their own, so that
// section markers ("Chapter") find them: a heading the chapter's text does
// not show (a picture, a title only the navigation gives) opens the
// chapter; one the text already begins a line with is not repeated.
TEST(EpubTextTest, NavigationHeadingsStartLinesOfTheirOwn) {
  TempDir temp;
  // The first chapter's heading is a picture without a text, so the navigation has to supply it.
  // The second has its heading in lower case and a longer one at "g". The third begins with
  // "Chapter 10", which starts with the letters of "Chapter 1" but is another heading.
  const std::vector<std::pair<std::string, std::string>> chapters = {
      {"a.xhtml", Chapter("<h1><img src=\"one.png\" alt=\"\"/></h1><p>The wheel turned.</p>")},
      {"b.xhtml", Chapter("<h1>chapter 2</h1><p>Chapter 10 is later.</p><h2 id=\"g\">Prices at the gate</h2>"
                          "<p>Flour.</p>")},
      {"c.xhtml", Chapter("<p>Chapter 10 and after.</p>")}};
  // A book with this navigation part, named in the manifest as `item`.
  const auto withNavigation = [&](const std::string& item, const std::string& part, const std::string& nav) {
    auto parts = Book(chapters, {{part, nav}});
    std::string& opf = parts[2].second;
    // The item has to land inside the manifest. If Book stopped writing this end tag, find would
    // give npos and insert would throw.
    opf.insert(opf.find("</manifest>"), item);
    return parts;
  };
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;
  };
  // Both forms describe the same headings and must give the same text. References count from the
  // navigation part's own folder: "../a.xhtml" from OPS/nav, plain "a.xhtml" from OPS. "Cover"
  // stands in the landmarks, not the table of contents, and "Contents" points into the navigation
  // itself, so neither may appear.
  const std::vector<Case> cases = {
      {"EPUB 3 navigation document",
       withNavigation(
           "<item id=\"nav\" href=\"nav/toc.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>",
           "OPS/nav/toc.xhtml",
           "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\" "
           "xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>"
           "<nav epub:type=\"landmarks\"><ol><li><a href=\"../a.xhtml\">Cover</a></li></ol></nav>"
           "<nav epub:type=\"toc\"><ol><li><a href=\"../a.xhtml\">Chapter  1:\n The <em>Mill</em></a></li>"
           "<li><a href=\"../b.xhtml#top\">Chapter 2</a><ol><li><a href=\"../b.xhtml#g\">Prices</a></li></ol></li>"
           "<li><a href=\"../c.xhtml\">Chapter 1</a></li><li><a href=\"#here\">Contents</a></li></ol></nav>"
           "</body></html>")},
      {"EPUB 2 NCX", [&] {
         auto parts = withNavigation(
             "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>", "OPS/toc.ncx",
             "<?xml version=\"1.0\"?><ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>"
             "<navPoint id=\"p1\"><navLabel><text>Chapter 1: The Mill</text></navLabel><content src=\"a.xhtml\"/>"
             "</navPoint><navPoint id=\"p2\"><navLabel><text>Chapter 2</text></navLabel>"
             "<content src=\"b.xhtml#top\"/><navPoint id=\"p3\"><navLabel><text>Prices</text></navLabel>"
             "<content src=\"b.xhtml#g\"/></navPoint></navPoint><navPoint id=\"p4\"><navLabel><text>Chapter 1"
             "</text></navLabel><content src=\"c.xhtml\"/></navPoint></navMap></ncx>");
         std::string& opf = parts[2].second;
         // An EPUB 2 spine names its NCX by manifest id, so this case must change the spine as
         // well as add the item. 7 is the length of "<spine>".
         opf.replace(opf.find("<spine>"), 7, "<spine toc=\"ncx\">");
         return parts;
       }()},
  };
  for (const Case& c : cases) {
    // "Chapter 1: The Mill" is put in, its blanks and line break reduced to single spaces.
    // "Chapter 2" is not repeated, since "chapter 2" matches without regard to case, nor is
    // "Prices", which begins the line "Prices at the gate". "Chapter 1" is added before "Chapter
    // 10 and after." because a match must end with the whole number.
    EXPECT_EQ(ReadEpub(temp, c.parts),
              "\xC3\x89t\xC3\xA9 \xC3\xA0 Li\xC3\xA8ge\n\nChapter 1: The Mill\n\nThe wheel turned.\n\nchapter 2\n\n"
              "Chapter 10 is later.\n\nPrices at the gate\n\nFlour.\n\nChapter 1\n\nChapter 10 and after.")
        << c.what;
  }
}

TEST(EpubTextTest, RefusalsSayWhy) {
  TempDir temp;
  // Names the chapter itself as encrypted with AES. The chapter in the package is still plain
  // text, so the refusal has to come from this declaration.
  const std::string aes =
      "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
      "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod "
      "Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/><enc:CipherData><enc:CipherReference "
      "URI=\"OPS/a.xhtml\"/></enc:CipherData></enc:EncryptedData></encryption>";
  const auto chapter = std::vector<std::pair<std::string, std::string>>{{"a.xhtml", Chapter("<p>Text</p>")}};
  auto noContainer = Book(chapter);
  // Position 1 is META-INF/container.xml in the list Book returns.
  noContainer.erase(noContainer.begin() + 1);
  auto outside = Book(chapter);
  // The path climbs out of the package; the answer has to be a damaged book, not a look at the
  // system's files.
  outside[1].second = "<container><rootfiles><rootfile full-path=\"../../etc/passwd\"/></rootfiles></container>";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> parts;
    int32_t reason;
  };
  // Without chapters the spine holds only the picture, and the book's title alone does not count
  // as text. The bomb is 65 MiB of blanks, so its refusal cannot depend on the amount of text it
  // would give.
  const std::vector<Case> cases = {
      {"content encrypted", Book(chapter, {{"META-INF/encryption.xml", aes}}), FILTER_REASON_DRM},
      {"rights of a shop", Book(chapter, {{"META-INF/rights.xml", "<rights/>"}}), FILTER_REASON_DRM},
      {"no container", noContainer, FILTER_REASON_DAMAGED},
      {"a package outside the book", outside, FILTER_REASON_DAMAGED},
      {"no chapter with text", Book({}), FILTER_REASON_DAMAGED},
      {"a chapter that is a bomb", Book({{"a.xhtml", std::string(65 << 20, ' ')}}), FILTER_REASON_TOO_BIG},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadEpub(temp, c.parts), "refused " + std::to_string(c.reason)) << c.what;
}

TEST(ZipPackageTest, ReferencesResolveInsideThePackageOnly) {
  struct Case {
    std::string base, href, part;
  };
  // A reference starts from the folder of its base. The fragment is cut off, "%20" decoded, "."
  // and ".." folded, and a leading "/" means the package's root. From OPS the first ".." reaches
  // the root and the second would leave it, hence the empty name; a web address and a bare
  // fragment name no part either. A malformed "%zz" stays as written.
  const std::vector<Case> table = {
      {"OPS/book.opf", "text/ch1.xhtml#start", "OPS/text/ch1.xhtml"},
      {"OPS/book.opf", "../images/a%20b.png", "images/a b.png"},
      {"OPS/book.opf", "./x/../y.xhtml", "OPS/y.xhtml"},
      {"book.opf", "/abs.xhtml", "abs.xhtml"},
      {"OPS/book.opf", "../../escape.xhtml", ""},
      {"OPS/book.opf", "http://example.com/x.xhtml", ""},
      {"OPS/book.opf", "#only-a-fragment", ""},
      {"OPS/book.opf", "bad%zzname", "OPS/bad%zzname"},
  };
  for (const Case& c : table) EXPECT_EQ(ResolvePartName(c.base, c.href), c.part) << c.href;
}

TEST(MarkdownTextTest, BlocksListsCodeLinksAndEntities) {
  // Two blanks before a line's end make a hard break, which stays a line break; the plain one
  // before "soft." turns into a space. Inline tags go but their content stays, giving "tagtext",
  // whereas the block in div is dropped with what it holds.
  const std::string note =
      "# Caf\xC3\xA9 notes\n\nA [link](http://x.example) and ![a picture](p.png) &amp; &#233;&#x20AC; "
      "<span>tag</span>text  \nnext line\nsoft.\n\n3. three\n4. four\n   - inner\n\n"
      "```\nint  x = 1;\n  y();\n```\n\n| A | B |\n|---|---|\n| 1 | 2 |\n\n<div>\nraw html\n</div>\n";
  TextBuilder out(1 << 20);
  int32_t reason = -1;
  ASSERT_TRUE(MarkdownToText(note, out, reason));
  // Numbers are kept as written, so the list starts at 3, and the inner bullet keeps its "-",
  // unlike a bullet from an OpenDocument text. Code keeps its indent and double blank. The table's
  // rule line is gone, and its rows stand apart like paragraphs.
  EXPECT_EQ(out.Text(),
            "Caf\xC3\xA9 notes\n\nA link and a picture & \xC3\xA9\xE2\x82\xAC tagtext\nnext line soft.\n\n"
            "3. three\n\n4. four\n\n- inner\n\nint  x = 1;\n  y();\n\nA\tB\n\n1\t2");
}

// Words of a line at a height on the page: a line is 12 points high, lines
// follow each other every 14 points.
PdfPage Lines(const std::vector<std::pair<double, std::string>>& lines, double left = 72) {
  PdfPage page;
  for (const auto& [top, text] : lines) {
    double x = left;
    size_t from = 0;
    while (from < text.size()) {
      size_t to = text.find(' ', from);
      if (to == std::string::npos) to = text.size();
      const std::string word = text.substr(from, to - from);
      // 6 points a byte, not a letter, so an accented letter in UTF-8 is twice as wide. With 3
      // points between words, "and ends" from 72 puts "and" at 72 to 90 and "ends" at 93 to 117.
      const double width = 6.0 * static_cast<double>(word.size());
      // The last value tells whether a blank follows the word on its line; it is false for the
      // word that ends the text.
      page.push_back({word, x, top, x + width, top + 12, to < text.size()});
      x += width + 3;
      // Steps over the blank; after the last word it passes the text's size, which ends the loop.
      from = to + 1;
    }
  }
  return page;
}

// The words of one block read after those of another.
PdfPage Then(PdfPage first, const PdfPage& second) {
  // The order of the words in the page is kept apart from their places on it, so a test can have
  // two columns at the same heights stored one after the other.
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Goes straight to the layout step, so no PDF library or file takes part in these tests.
std::string Lay(const std::vector<PdfPage>& pages) {
  TextBuilder out(1 << 20);
  LayPdfText(pages, out);
  return out.Text();
}

TEST(PdfLayoutTest, ParagraphsBrokenWordsListsAndRunningLines) {
  // 55 letters in 15 words: 330 points and 14 gaps of 3 make 372, so from the left edge at 72 the
  // line ends at 444. It gives a page a line of full width beside its short ones.
  const std::string full = "a full line of text that runs from the left margin right to the other";
  struct Case {
    const char* what;
    std::vector<PdfPage> pages;
    std::string text;
  };
  // Tops 14 apart join, the 26 from 114 to 140 start a paragraph. "hyphen-" joins "ation", but
  // "well-" before a capital keeps its hyphen. Marks pair with items by height. Running lines go
  // although "Page 1 of 3" and "3" differ, while "Chapter One" on two of four pages stays. A
  // paragraph that runs over a page has one line break before the form feed, otherwise two. Five
  // pages with the first, third and last blank give three form feeds: the last leaves none.
  const std::vector<Case> cases = {
      {"lines of one paragraph join, a wider gap parts them",
       {Lines({{100, full}, {114, "and ends here."}, {140, "New paragraph"}, {154, "goes on."}})},
       full + " and ends here.\n\nNew paragraph goes on."},
      {"a word broken at a line's end is whole again; a dash between words stays",
       {Lines({{100, full + " hyphen-"}, {114, "ation and well-"}, {128, "Known names"}})},
       full + " hyphenation and well- Known names"},
      {"a word with a point at a line's start is no list item",
       {Lines({{100, full}, {114, "Mr. Pe\xC3\xB1" "alver and the rest"}, {128, "etc. went on."}})},
       full + " Mr. Pe\xC3\xB1" "alver and the rest etc. went on."},
      {"a list's marks in a column of their own go before their items",
       {Then(Lines({{100, "1."}, {114, "2."}}, 80), Lines({{100, "first item"}, {114, "second item"}}, 100))},
       "1. first item\n\n2. second item"},
      {"headers, footers and page numbers repeated on the pages go; each page starts behind a form feed",
       {Lines({{30, "The Mill Report"}, {100, full}, {114, "page one ends"}, {760, "Page 1 of 3"}}),
        Lines({{30, "The Mill Report"}, {100, "and the next page goes on."}, {760, "Page 2 of 3"}}),
        Lines({{30, "The Mill Report"}, {100, "Third."}, {760, "3"}})},
       full + " page one ends\n\fand the next page goes on.\n\n\fThird."},
      {"a line that only two pages share stays",
       {Lines({{30, "Chapter One"}, {100, "Text."}}), Lines({{30, "Chapter One"}, {100, "More."}}),
        Lines({{30, "Chapter Two"}, {100, "Last."}}), Lines({{30, "Chapter Three"}, {100, "End."}})},
       "Chapter One\n\nText.\n\n\fChapter One\n\nMore.\n\n\fChapter Two\n\nLast.\n\n\fChapter Three\n\nEnd."},
      {"blank pages keep their marks, before the first text too; a word broken over a page keeps its hyphen",
       {Lines({}), Lines({{100, full + " hyphen-"}}), Lines({}), Lines({{100, "ation goes on."}}), Lines({})},
       "\f" + full + " hyphen-\n\f\fation goes on."},
  };
  for (const Case& c : cases) EXPECT_EQ(Lay(c.pages), c.text) << c.what;
}

}  // namespace
}  // namespace filters
