// The staged filter plug-ins through their FilterFile entry: small documents
// of every kind give their plain text, the count and cut follow the
// contract, and files a filter cannot read fail cleanly.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "device/FilterPlugin.h"
#include "support/DocumentFixtures.h"
#include "support/TempDir.h"

namespace {

using testing_support::TempDir;
using testing_support::WordDocumentXml;
using testing_support::WordParagraph;

struct FilterRun {
  int32_t result = -1;
  uint32_t count = 0xFFFFFFFF;
  int32_t reserved = 77;
  std::string text;  // the buffer up to its NUL
  bool nulInside = false;
};

// Loads a staged plug-in for one call, as the program does.
FilterRun RunPlugin(const std::string& plugin, const std::string& path, uint32_t bufferSize = 1 << 20) {
  FilterRun run;
  void* handle = dlopen((std::string(QUILLET_STAGE_DIR) + "/" + plugin).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  if (!handle) return run;
  auto filter = reinterpret_cast<FilterFileFunction>(dlsym(handle, FILTER_ENTRY_NAME));
  EXPECT_NE(filter, nullptr);
  std::vector<char> buffer(bufferSize + 1, 'X');  // one guard byte past the buffer
  if (filter) {
    run.result = filter(path.c_str(), buffer.data(), bufferSize, &run.count, &run.reserved, nullptr, 0, 0);
    for (uint32_t i = 0; i < bufferSize; ++i)
      if (buffer[i] == '\0') {
        run.nulInside = true;
        run.text.assign(buffer.data(), i);
        break;
      }
    EXPECT_EQ(buffer[bufferSize], 'X') << "the plug-in wrote past its buffer";
  }
  dlclose(handle);
  return run;
}

std::string Utf16Le(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t c : text) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

class FilterPluginTest : public ::testing::Test {
 protected:
  TempDir temp;
};

TEST_F(FilterPluginTest, EachKindOfDocumentGivesItsPlainText) {
  // A Word package: a heading, a paragraph with a footnote, a field whose
  // code must not show, deleted text, a table, and the footnote part.
  const std::string body =
      WordParagraph("Annual report", "Heading1") +
      "<w:p><w:r><w:t>The caf\xC3\xA9 opens at </w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> TIME \\@ HH </w:instrText></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>9</w:t></w:r>"
      "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r>"
      "<w:del><w:r><w:delText>never</w:delText></w:r></w:del>"
      "<w:r><w:t>.</w:t></w:r><w:r><w:footnoteReference w:id=\"2\"/></w:r></w:p>"
      "<w:tbl><w:tblPr/><w:tr><w:tc><w:p><w:r><w:t>Name</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p><w:r><w:t>Price</w:t></w:r></w:p></w:tc></w:tr>"
      "<w:tr><w:tc><w:p><w:r><w:t>Tea</w:t></w:r></w:p></w:tc>"
      "<w:tc><w:p><w:r><w:t>2</w:t></w:r></w:p></w:tc></w:tr></w:tbl>" +
      WordParagraph("The end");
  const std::string footnotes =
      "<?xml version=\"1.0\"?><w:footnotes xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "<w:footnote w:type=\"separator\" w:id=\"0\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space=\"preserve\"> Since 1990.</w:t>"
      "</w:r></w:p></w:footnote></w:footnotes>";
  ASSERT_TRUE(testing_support::WriteDocx(temp / "report.docx", WordDocumentXml(body),
                                         {{"word/footnotes.xml", footnotes}}));
  ASSERT_TRUE(testing_support::WriteDocx(temp / "renamed.doc", WordDocumentXml(WordParagraph("Renamed package"))));

  struct Case {
    std::string plugin, name, content, expected;
  };
  const std::vector<Case> cases = {
      {FILTER_WORD_NAME, "report.docx", "",
       "Annual report\n\nThe caf\xC3\xA9 opens at 9.[1]\n\nName\tPrice\n\nTea\t2\n\nThe end\n\n[1] Since 1990."},
      {FILTER_WORD_NAME, "notes.rtf",
       "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}}{\\*\\generator Writer 1.0;}"
       "\\f0 Caf\\u233\\'e9 au {\\b lait {\\i tr\\u232\\'e8s} chaud}\\par Second \\'93paragraph\\'94\\par}",
       "Caf\xC3\xA9 au lait tr\xC3\xA8s chaud\n\nSecond \xE2\x80\x9Cparagraph\xE2\x80\x9D"},
      // Fall-backs written as "?" and a group without any: no text may go with them.
      {FILTER_WORD_NAME, "generated.rtf",
       "{\\rtf1\\ansi r\\u233?sum\\u233? and {\\uc0 na\\u239 ve} \\uc2\\u8364\\'80\\'80 done\\par}",
       "r\xC3\xA9sum\xC3\xA9 and na\xC3\xAFve \xE2\x82\xAC done"},
      // Read as what they hold: RTF saved as ".doc", a Word package renamed.
      {FILTER_WORD_NAME, "saved.doc", "{\\rtf1\\ansi Saved by a word processor\\par}", "Saved by a word processor"},
      {FILTER_WORD_NAME, "renamed.doc", "", "Renamed package"},
      {FILTER_PLAIN_NAME, "legacy.txt", "Caf\xE9 cr\xE8me br\xFBl\xE9" "e, \x93quoted\x94 \x96 \x80 5\r\nNext line\r\n",
       "Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e, \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x80\x93 \xE2\x82\xAC 5\r\nNext line\r\n"},
      {FILTER_PLAIN_NAME, "wide.txt", Utf16Le(u"\u00C7a va? \u03A9 \U0001F600\r\nfin\r\n"),
       "\xC3\x87" "a va? \xCE\xA9 \xF0\x9F\x98\x80\r\nfin\r\n"},
      {FILTER_WORD_NAME, "page.html",
       "<!DOCTYPE html><html><head><title>Title</title><style>p { color: red }</style></head><body>"
       "<script>document.write('hidden');</script><h1>Caf&eacute; &amp; bar</h1><!-- a comment -->"
       "<p>One<br>two\n   three</p><ul><li>first</li><li>second</li></ul>"
       "<table><tr><td>a</td><td>b</td></tr></table></body></html>",
       "Caf\xC3\xA9 & bar\n\nOne\ntwo three\n\nfirst\n\nsecond\n\na\tb"},
      {FILTER_BRAILLE_NAME, "story.brf", ",! cat sat on ! mat4\r\n", "The cat sat on the mat.\r\n"},
  };
  for (const Case& c : cases) {
    const std::string path = c.content.empty() ? temp / c.name : temp.Write(c.name, c.content);
    FilterRun run = RunPlugin(c.plugin, path);
    EXPECT_NE(run.result, 0) << c.name;
    EXPECT_TRUE(run.nulInside) << c.name;
    EXPECT_EQ(run.text, c.expected) << c.name;
    EXPECT_EQ(run.count, c.expected.size()) << c.name;
    EXPECT_EQ(run.reserved, 0) << c.name;
  }
}

// Documents made by real programs from one text (tests/fixtures/documents):
// the words arrive in order against the program's own text export, with
// every footnote, the list letters, the accented names, the euro sign,
// curly quotes and dashes, and no two words run together.
std::string FixtureText(const std::string& name) {
  std::ifstream in(std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/" + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The words of a text: split at white space, without the punctuation at
// either end, lower case (ASCII).
std::vector<std::string> Words(const std::string& text) {
  static const std::vector<std::string> kPunctuation = {
      ".", ",", ";", ":", "!", "?", "(", ")", "[", "]", "\"", "'", "\xE2\x80\x9C", "\xE2\x80\x9D",
      "\xE2\x80\x98", "\xE2\x80\x99", "\xEF\xBB\xBF", "\xE2\x80\x94", "\xE2\x80\x93"};
  std::vector<std::string> words;
  std::string word;
  const auto finish = [&] {
    for (bool trimmed = true; trimmed && !word.empty();) {
      trimmed = false;
      for (const std::string& p : kPunctuation) {
        if (word.size() >= p.size() && word.compare(0, p.size(), p) == 0) word.erase(0, p.size()), trimmed = true;
        if (word.size() >= p.size() && word.compare(word.size() - p.size(), p.size(), p) == 0)
          word.erase(word.size() - p.size()), trimmed = true;
      }
    }
    for (char& c : word) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (!word.empty()) words.push_back(word);
    word.clear();
  };
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') finish();
    else word += c;
  }
  finish();
  return words;
}

// The share of the expected words that arrive, in their order.
double WordSimilarity(const std::vector<std::string>& expected, const std::vector<std::string>& got) {
  std::vector<size_t> row(got.size() + 1, 0), next(got.size() + 1, 0);
  for (const std::string& e : expected) {
    for (size_t j = 0; j < got.size(); ++j) next[j + 1] = e == got[j] ? row[j] + 1 : std::max(next[j], row[j + 1]);
    std::swap(row, next);
  }
  return expected.empty() ? 0 : static_cast<double>(row[got.size()]) / static_cast<double>(expected.size());
}

TEST_F(FilterPluginTest, DocumentsFromRealProgramsArriveWhole) {
  const std::vector<std::string> footnotes = {
      "repeated the sentence in almost every report she wrote; the council\xE2\x80\x99s clerk eventually stopped "
      "copying it into the minutes.",
      "Council minutes, 3 March 1975, item 7. The clerk added in the margin: \xE2\x80\x9Ctrue\xE2\x80\x9D.",
      "The stamp itself was carved from a cork by the pastor\xE2\x80\x99s son and is kept in the desk drawer."};
  const std::string exported = FixtureText("harbour.txt");
  ASSERT_GT(exported.size(), 4000u);
  const std::vector<std::string> expected = Words(exported);
  std::set<std::string> known(expected.begin(), expected.end());
  for (const std::string& note : footnotes)
    for (const std::string& w : Words("\xC3\x89lodie " + note)) known.insert(w);

  for (const char* name : {"harbour.doc", "harbour.docx", "harbour-pandoc.docx", "harbour.rtf", "harbour.html"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/" + name;
    FilterRun run = RunPlugin(FILTER_WORD_NAME, path);
    ASSERT_NE(run.result, 0);
    const std::vector<std::string> got = Words(run.text);
    EXPECT_GE(WordSimilarity(expected, got), 0.98);
    // A word that is in neither the export nor a note is two run together
    // (a note's mark "[1]" aside).
    for (const std::string& w : got)
      if (!known.count(w) && w.find('[') == std::string::npos) ADD_FAILURE() << "unknown or glued word: " << w;
    for (const std::string& note : footnotes) EXPECT_NE(run.text.find(note), std::string::npos) << note;
    for (const char* item : {"fishermen and", "ferry crews,", "schoolchildren,", "summer visitors,", "the pastor,",
                             "\xE2\x80\x9Cpeople who"}) {
      const size_t at = run.text.find(item);
      ASSERT_NE(at, std::string::npos) << item;
      // The item begins with its letter: "a)" as the document shows it, or
      // "a." as a browser shows a list of type "a".
      const std::string before = run.text.substr(at >= 3 ? at - 3 : 0, at >= 3 ? 3 : at);
      EXPECT_TRUE(before.size() == 3 && before[0] >= 'a' && before[0] <= 'f' && (before[1] == ')' || before[1] == '.'))
          << item << " after '" << before << "'";
    }
    for (const char* piece : {"\xC3\x89lodie Vestergaard", "\xC3\x86r\xC3\xB8 and", "Grant (\xE2\x82\xAC)",
                              "\xE2\x80\x9C" "a library is a place", "twice\xE2\x80\x9D.", "council \xE2\x80\x94 short",
                              "expensive \xE2\x80\x93 a habit", "word \xE2\x80\x98quiet\xE2\x80\x99 has",
                              "Visitors who ask to be quiet are, as \xC3\x89lodie intended, told only once."})
      EXPECT_NE(run.text.find(piece), std::string::npos) << piece;
  }
}

// A note's mark is "[1]" in one format, "[^1]" or a raised "1" after the
// sentence's mark in another: the words are compared without the marks, the
// links back from a note ("\xE2\x86\xA9") and the dashes that draw a table's
// rules and bullets in a plain text.
std::vector<std::string> WordsWithoutMarks(std::string text) {
  text = std::regex_replace(text, std::regex(R"(\[\^?[0-9]+\])"), "");
  text = std::regex_replace(text, std::regex("([.,;:!?\"]|\xE2\x80\x9D)[0-9]+"), "$1");
  text = std::regex_replace(text, std::regex("\xE2\x86\xA9(\xEF\xB8\x8E)?"), "");
  std::vector<std::string> words = Words(text);
  words.erase(std::remove_if(words.begin(), words.end(),
                             [](const std::string& w) { return w.find_first_not_of('-') == std::string::npos; }),
              words.end());
  return words;
}

// The same fresh text (mill.md) made into an OpenDocument text and a PDF by
// LibreOffice, an EPUB book and Markdown by pandoc: each arrives with its
// body's words in order against pandoc's plain text of the source, the
// accented names whole, the list numbers before their items and the notes
// whole: after the body where the format keeps notes apart, at the foot of
// their page in a PDF.
TEST_F(FilterPluginTest, TodaysDocumentKindsFromRealProgramsArriveWhole) {
  const std::string source = FixtureText("mill.txt");
  const size_t notesStart = source.find("\n[1] ");
  ASSERT_NE(notesStart, std::string::npos);
  const std::vector<std::string> body = WordsWithoutMarks(source.substr(0, notesStart));
  ASSERT_GT(body.size(), 250u);
  const std::string notes[] = {
      "The deed of sale is framed above the flour bins, next to a photograph of the wheel in 1958.",
      "One pupil wrote afterwards that the mill sounded like a sleeping giant clearing its throat."};
  struct Case {
    const char* plugin;
    const char* name;
    double similarity;
    bool notesAfterBody;  // "[n] text" after the body
    bool tableRows;       // a table row is one line
  };
  const Case cases[] = {
      {FILTER_ODT_NAME, "mill.odt", 0.97, true, true},
      {FILTER_EPUB_NAME, "mill.epub", 0.97, true, true},
      {FILTER_MARKDOWN_NAME, "mill-pandoc.md", 0.97, true, true},
      {FILTER_PDF_NAME, "mill.pdf", 0.95, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterRun run = RunPlugin(c.plugin, std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/" + c.name);
    ASSERT_NE(run.result, 0);
    EXPECT_EQ(run.reserved, 0);
    EXPECT_GE(WordSimilarity(body, WordsWithoutMarks(run.text)), c.similarity);
    for (const char* piece : {"Ingrid S\xC3\xA6lensminde", "Joaqu\xC3\xADn Pe\xC3\xB1" "alver", "Zo\xC3\xAB Marchetti",
                              "Fran\xC3\xA7oise Aubertin", "1. spelt from the terraces", "4. and oats",
                              "a low, patient rumble"})
      EXPECT_NE(run.text.find(piece), std::string::npos) << piece;
    for (const std::string& note : notes) {
      const size_t at = run.text.find(note);
      ASSERT_NE(at, std::string::npos) << note;
      if (c.notesAfterBody) {
        EXPECT_GT(at, run.text.find("That is enough")) << "notes follow the body";
      }
    }
    if (std::string(c.plugin) == FILTER_ODT_NAME) {
      EXPECT_NE(run.text.find("[1] The deed of sale"), std::string::npos);
    }
    if (c.tableRows) {
      EXPECT_NE(run.text.find("Spelt\t1 kg\t3.40"), std::string::npos);
    }
    // Paragraphs stay apart: the first ends before the second begins.
    const size_t end = run.text.find("keep the wheel turning."), next = run.text.find("The first winter");
    ASSERT_LT(end, next);
    EXPECT_NE(run.text.substr(end, next - end).find("\n\n"), std::string::npos);
  }
}

// A file a filter refuses says why through the reserved argument; the
// buffer is empty and NUL-ended then.
TEST_F(FilterPluginTest, RefusedDocumentsSayWhy) {
  const std::string fixtures = std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/";
  const std::string odt = FixtureText("mill.odt"), epub = FixtureText("mill.epub");
  ASSERT_TRUE(testing_support::WriteZip(temp / "nocontainer.epub", {{"mimetype", "application/epub+zip"},
                                                                     {"OPS/a.xhtml", "<html/>"}}));
  ASSERT_TRUE(testing_support::WriteZip(temp / "shop.epub", {{"mimetype", "application/epub+zip"},
                                                             {"META-INF/rights.xml", "<rights/>"}}));
  ASSERT_TRUE(testing_support::WriteZip(temp / "bomb.odt",
                                        {{"content.xml", std::string(80 << 20, '<')}}));
  EXPECT_LT(std::filesystem::file_size(temp / "bomb.odt"), 1u << 20) << "a small file on the disk";
  struct Case {
    const char* plugin;
    std::string path;
    int32_t reason;
  };
  const std::vector<Case> cases = {
      {FILTER_PDF_NAME, fixtures + "letter-password.pdf", FILTER_REASON_PASSWORD},
      {FILTER_PDF_NAME, fixtures + "scanned.pdf", FILTER_REASON_NO_TEXT},
      {FILTER_PDF_NAME, temp.Write("not.pdf", "%PDF-1.4 and then nothing"), FILTER_REASON_DAMAGED},
      {FILTER_PDF_NAME, temp.Write("cut.pdf", FixtureText("mill.pdf").substr(0, 2000)), FILTER_REASON_DAMAGED},
      {FILTER_ODT_NAME, temp.Write("cut.odt", odt.substr(0, odt.size() / 2)), FILTER_REASON_DAMAGED},
      {FILTER_ODT_NAME, temp / "bomb.odt", FILTER_REASON_TOO_BIG},
      {FILTER_EPUB_NAME, temp.Write("cut.epub", epub.substr(0, epub.size() / 2)), FILTER_REASON_DAMAGED},
      {FILTER_EPUB_NAME, temp / "nocontainer.epub", FILTER_REASON_DAMAGED},
      {FILTER_EPUB_NAME, temp / "shop.epub", FILTER_REASON_DRM},
      {FILTER_MARKDOWN_NAME, temp / "missing.md", FILTER_REASON_NONE},
  };
  for (const Case& c : cases) {
    FilterRun run = RunPlugin(c.plugin, c.path);
    EXPECT_EQ(run.result, 0) << c.path;
    EXPECT_TRUE(run.nulInside) << c.path;
    EXPECT_EQ(run.text, "") << c.path;
    EXPECT_EQ(run.reserved, c.reason) << c.path;
  }
}

// The numbers a plug-in finds printed on a document's first pages; nullopt
// when it fails, and when it offers none (FILTER_PAGES_NAME is optional).
std::optional<std::vector<int32_t>> RunPageNumbers(const std::string& plugin, const std::string& path,
                                                   uint32_t capacity = 40) {
  void* handle = dlopen((std::string(QUILLET_STAGE_DIR) + "/" + plugin).c_str(), RTLD_NOW | RTLD_LOCAL);
  EXPECT_NE(handle, nullptr) << dlerror();
  if (!handle) return std::nullopt;
  auto pageNumbers = reinterpret_cast<FilterPageNumbersFunction>(dlsym(handle, FILTER_PAGES_NAME));
  std::optional<std::vector<int32_t>> result;
  if (pageNumbers) {
    std::vector<int32_t> numbers(capacity + 1, -7);  // one guard past the capacity
    uint32_t count = 99;
    if (pageNumbers(path.c_str(), numbers.data(), capacity, &count) != 0) {
      EXPECT_LE(count, capacity);
      EXPECT_EQ(numbers[capacity], -7) << "the plug-in wrote past its array";
      numbers.resize(std::min(count, capacity));
      result = numbers;
    }
  }
  dlclose(handle);
  return result;
}

// A PDF made by LibreOffice with a title page, two preface pages numbered ii
// and iii, then the story numbered from 1 in "Page N" footers, a blank page
// among them, and paragraphs running over page ends.
TEST_F(FilterPluginTest, APdfsPagesStartBehindFormFeedsAndItsPrintedNumbersAreFound) {
  const std::string fixtures = std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/";
  FilterRun run = RunPlugin(FILTER_PDF_NAME, fixtures + "pages.pdf");
  ASSERT_NE(run.result, 0);
  EXPECT_EQ(std::count(run.text.begin(), run.text.end(), '\f'), 7) << "8 pages";
  // Each page mark starts a line; a paragraph that runs on keeps one line
  // break there, and the blank page leaves its own mark.
  for (size_t at = run.text.find('\f'); at != std::string::npos; at = run.text.find('\f', at + 1))
    EXPECT_TRUE(run.text[at - 1] == '\n' || run.text[at - 1] == '\f') << run.text.substr(at - 20, 40);
  EXPECT_NE(run.text.find("as solemnly as it\n\frecords the gales."), std::string::npos);
  EXPECT_NE(run.text.find("three summers running.\n\n\f\fThe Trust\n"), std::string::npos);
  // Footers, roman or not, are not text.
  EXPECT_EQ(run.text.find("Page "), std::string::npos);
  EXPECT_EQ(run.text.find("\nii\n"), std::string::npos);
  EXPECT_EQ(run.text.find("\niii\n"), std::string::npos);

  // A PDF whose every page holds one line of the same shape keeps them: they
  // are its text, not a running header.
  run = RunPlugin(FILTER_PDF_NAME, fixtures + "labels.pdf");
  EXPECT_EQ(run.text, "Leaf 1 of the harbour ledger.\n\fLeaf 2 of the harbour ledger.\n"
                      "\fLeaf 3 of the harbour ledger.\n\fLeaf 4 of the harbour ledger.");

  using Numbers = std::optional<std::vector<int32_t>>;
  struct Case {
    std::string plugin, path;
    uint32_t capacity;
    Numbers numbers;
  };
  const std::vector<Case> cases = {
      {FILTER_PDF_NAME, fixtures + "pages.pdf", 40, std::vector<int32_t>{0, 0, 0, 1, 2, 3, 4, 5}},
      {FILTER_PDF_NAME, fixtures + "pages.pdf", 5, std::vector<int32_t>{0, 0, 0, 1, 2}},
      // Page labels (i, ii, 1, 2) are the document's own numbering.
      {FILTER_PDF_NAME, fixtures + "labels.pdf", 40, std::vector<int32_t>{0, 0, 1, 2}},
      {FILTER_PDF_NAME, fixtures + "mill.pdf", 40, std::vector<int32_t>{1, 2}},
      {FILTER_PDF_NAME, fixtures + "scanned.pdf", 40, std::vector<int32_t>{0}},
      {FILTER_PDF_NAME, fixtures + "letter-password.pdf", 40, std::nullopt},
      {FILTER_PDF_NAME, temp.Write("not.pdf", "%PDF-1.4 and then nothing"), 40, std::nullopt},
      // Documents without printed pages offer no numbers.
      {FILTER_ODT_NAME, fixtures + "mill.odt", 40, std::nullopt},
      {FILTER_WORD_NAME, fixtures + "harbour.docx", 40, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.capacity));
    EXPECT_EQ(RunPageNumbers(c.plugin, c.path, c.capacity), c.numbers);
  }
}

// A link is a field in Word 97: its code (HYPERLINK "...") is hidden and
// its result is read; a table row is a line.
TEST_F(FilterPluginTest, AWordFieldShowsItsResult) {
  FilterRun run = RunPlugin(FILTER_WORD_NAME, std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/fields.doc");
  ASSERT_NE(run.result, 0);
  EXPECT_EQ(run.text,
            "Fields\n\nVisit the harbour site for the timetable.\n\nFerry\tLeaves\n\n"
            "\xC3\x86r\xC3\xB8\t07:15 \xE2\x80\x93 daily\n\nAfter the table.");
}

TEST_F(FilterPluginTest, ACyrillicWordDocumentArrivesInItsScript) {
  FilterRun run = RunPlugin(FILTER_WORD_NAME, std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/cyrillic.doc");
  ASSERT_NE(run.result, 0);
  EXPECT_GE(WordSimilarity(Words(FixtureText("cyrillic.txt")), Words(run.text)), 0.98);
  for (const char* piece : {"\xD0\x91\xD0\xB8\xD0\xB1\xD0\xBB\xD0\xB8\xD0\xBE\xD1\x82\xD0\xB5\xD0\xBA\xD0\xB0 "
                            "\xD1\x83 \xD0\xB3\xD0\xB0\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xB8",  // Библиотека у гавани
                            "\xC2\xAB",                                                        // «
                            "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"})  // Ελληνικά
    EXPECT_NE(run.text.find(piece), std::string::npos) << piece;
}

TEST_F(FilterPluginTest, CountTellsTheWholeLengthAndATextThatDoesNotFitIsCutAtACharacter) {
  const std::string ten = temp.Write("ten.txt", "0123456789");
  const std::string accents = temp.Write("accents.txt", "\xC3\xA9\xC3\xA9\xC3\xA9");  // three two-byte letters
  struct Case {
    std::string path;
    uint32_t bufferSize;
    std::string text;
    uint32_t count;
    bool cut;
  };
  const std::vector<Case> cases = {
      {ten, 11, "0123456789", 10, false},  // fits with its NUL
      {ten, 10, "012345678", 10, true},    // exactly the buffer's size: no room for the NUL, so cut
      {ten, 1, "", 10, true},
      {accents, 4, "\xC3\xA9", 6, true},  // never half a character
      {accents, 7, "\xC3\xA9\xC3\xA9\xC3\xA9", 6, false},
  };
  for (const Case& c : cases) {
    FilterRun run = RunPlugin(FILTER_PLAIN_NAME, c.path, c.bufferSize);
    EXPECT_NE(run.result, 0) << c.bufferSize;
    EXPECT_TRUE(run.nulInside) << c.bufferSize;
    EXPECT_EQ(run.text, c.text) << c.bufferSize;
    EXPECT_EQ(run.count, c.count) << c.bufferSize;
    EXPECT_EQ(run.count >= c.bufferSize, c.cut) << "a count at or above the buffer's size means cut";
  }
  // A long text is cut in the word document filter too.
  std::string many;
  for (int i = 0; i < 2000; ++i) many += WordParagraph("Paragraph " + std::to_string(i));
  ASSERT_TRUE(testing_support::WriteDocx(temp / "long.docx", WordDocumentXml(many)));
  FilterRun run = RunPlugin(FILTER_WORD_NAME, temp / "long.docx", 100);
  EXPECT_NE(run.result, 0);
  EXPECT_EQ(run.text.size(), 99u);
  EXPECT_GT(run.count, 20000u);
}

TEST_F(FilterPluginTest, FilesAFilterCannotReadFailWithAnEmptyBuffer) {
  const std::string jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00\xFF\xDB", 22);
  std::string corruptZip = "PK\x03\x04";
  corruptZip += std::string(200, '\x7F');
  ASSERT_TRUE(testing_support::WriteZip(temp / "nodocument.docx", {{"word/other.xml", "<a/>"}}));
  ASSERT_TRUE(testing_support::WriteDocx(temp / "badxml.docx", "<w:document><w:body><w:p>"));
  struct Case {
    std::string plugin, path;
  };
  const std::vector<Case> cases = {
      {FILTER_WORD_NAME, temp.Write("corrupt.docx", corruptZip)},
      {FILTER_WORD_NAME, temp.Write("empty.docx", "")},
      {FILTER_WORD_NAME, temp / "nodocument.docx"},
      {FILTER_WORD_NAME, temp / "badxml.docx"},
      {FILTER_WORD_NAME, temp.Write("photo.doc", jpeg)},
      {FILTER_WORD_NAME, temp.Write("empty.doc", "")},
      {FILTER_WORD_NAME, temp.Write("letter.rtf", "Dear friend, this is no RTF.")},
      {FILTER_WORD_NAME, temp.Write("empty.html", "")},
      {FILTER_WORD_NAME, temp.Write("data.xyz", "what is this")},
      {FILTER_WORD_NAME, temp / "missing.docx"},
      {FILTER_PLAIN_NAME, temp / "missing.txt"},
      {FILTER_BRAILLE_NAME, temp / "missing.brf"},
  };
  for (const Case& c : cases) {
    FilterRun run = RunPlugin(c.plugin, c.path);
    EXPECT_EQ(run.result, 0) << c.path;
    EXPECT_TRUE(run.nulInside) << c.path;
    EXPECT_EQ(run.text, "") << c.path;
  }
  // An empty text file is an empty text, not a failure; no buffer is no text.
  FilterRun empty = RunPlugin(FILTER_PLAIN_NAME, temp.Write("empty.txt", ""));
  EXPECT_NE(empty.result, 0);
  EXPECT_EQ(empty.count, 0u);
  EXPECT_EQ(RunPlugin(FILTER_PLAIN_NAME, temp.Write("ten.txt", "0123456789"), 0).result, 0);
}

}  // namespace
