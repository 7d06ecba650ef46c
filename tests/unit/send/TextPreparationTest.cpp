// Documents as plain text for speech and the preview: the choice of plug-in,
// the buffer rule, the truncation message, failures, the device name of a
// converted document, and braille back to print.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/QbxEngine.h"
#include "send/TextPreparation.h"
#include "support/TempDir.h"

namespace send {
namespace {

using testing_support::TempDir;

// Only the last extension of the file name counts: "x.txt.rtf" goes by "rtf", and the dot in the
// folder "/d.txt" is ignored for "noext". A name without an extension falls to CvWord.so.
TEST(TextPreparationRulesTest, PluginByExtensionInAnyCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/d/a.txt", "CvPlain.so"},    {"/d/A.TXT", "CvPlain.so"},      {"/d/b.brf", "CvBrlBack.so"},
      {"/d/b.BRL", "CvBrlBack.so"},  {"/d/report.docx", "CvWord.so"}, {"/d/r.DOC", "CvWord.so"},
      {"/d/page.html", "CvWord.so"}, {"/d.txt/noext", "CvWord.so"},  {"/d/x.txt.rtf", "CvWord.so"},
      {"/d/REPORT.ODT", "CvOdt.so"}, {"/d/flat.fodt", "CvOdt.so"},    {"/d/book.Epub", "CvEpub.so"},
      {"/d/letter.pdf", "CvPdf.so"}, {"/d/todo.MD", "CvMarkdown.so"}, {"/d/n.markdown", "CvMarkdown.so"},
  };
  for (const auto& [path, plugin] : cases) EXPECT_EQ(FilterPluginName(path), plugin) << path;
}

TEST(TextPreparationRulesTest, BufferIsTwiceTheFileAtMostEightMebibytes) {
  // Sizes are 64 bits wide and buffers 32, so the cap must be applied before narrowing: 5 GiB
  // doubled does not fit into 32 bits. One byte under 4 MiB gives 8 MiB less 2, just below the
  // cap. An empty file still gets 1 byte, never 0.
  const std::vector<std::pair<uint64_t, uint32_t>> cases = {
      {1000, 2000},           {5u << 20, 8u << 20}, {4u << 20, 8u << 20}, {(4u << 20) - 1, (8u << 20) - 2},
      {5ull << 30, 8u << 20}, {0, 1},               {1, 2},
  };
  for (const auto& [size, buffer] : cases) EXPECT_EQ(FilterBufferSize(size), buffer) << size;
}

TEST(TextPreparationRulesTest, ConvertedDocumentsGetTheTextExtensionOnTheDevice) {
  for (const char* path : {"/d/r.doc", "/d/r.DOCX", "/d/n.rtf", "/d/p.htm", "/d/p.Html", "/d/REPORT.ODT", "/d/b.epub",
                           "/d/a.pdf", "/d/n.md", "/d/n.Markdown", "/d/f.fodt"})
    EXPECT_TRUE(IsConvertedToText(path)) << path;
  // The last names hold "docx" and "pdf" without a dot, so they have no extension and are not
  // converted.
  for (const char* path : {"/d/r.txt", "/d/b.brf", "/d/s.mp3", "/d/docx", "/d/sheet.ods", "/d/pdf"})
    EXPECT_FALSE(IsConvertedToText(path)) << path;
  // Only the last extension is replaced, so "my.notes.rtf" keeps "my.notes". The name ".docx" is
  // all stem, as std::filesystem also sees it, so ".txt" is added behind it and the name does not
  // shrink to ".txt".
  const std::vector<std::pair<std::string, std::string>> names = {
      {"report.docx", "report.txt"}, {"my.notes.rtf", "my.notes.txt"}, {".docx", ".docx.txt"}, {"page", "page.txt"},
      {"report.odt", "report.txt"},  {"Book.EPUB", "Book.txt"}};
  for (const auto& [name, device] : names) EXPECT_EQ(TextDeviceName(name), device) << name;
}

// A program folder whose plug-ins are the fake filter.
class TextPreparationTest : public ::testing::Test {
 protected:
  // Just two plug-in names are linked, both to the same fake. Any other extension, such as ".brf",
  // therefore meets a missing plug-in, which the failure test relies on.
  void SetUp() override {
    std::filesystem::create_directories(temp / "program");
    std::filesystem::create_symlink(FAKE_FILTER, temp / "program/CvPlain.so");
    std::filesystem::create_symlink(FAKE_FILTER, temp / "program/CvWord.so");
  }
  // The callback holds a pointer to the fixture and adds each message to told, so the returned
  // object must not be used after the test has ended.
  TextPreparation Prepare(const std::string& folder) {
    return TextPreparation(folder, [this](const std::string& m) { told.push_back(m); });
  }
  TempDir temp;
  std::vector<std::string> told;
};

TEST_F(TextPreparationTest, ATextThatFillsTheBufferIsTruncatedWithOneMessage) {
  TextPreparation prepare = Prepare(temp / "program");
  struct Case {
    std::string content;
    size_t length;
    bool truncated;
  };
  // The file "fill" has 4 bytes: an 8-byte buffer the plug-in reports full.
  const std::vector<Case> cases = {
      {"fill", 7, true},
      {"nonul", 10, true},  // never read past the buffer for a missing NUL
      {"just fits", 9, false},
  };
  for (const Case& c : cases) {
    // The same object serves every row, so messages from the row before must go or the count of
    // one would be wrong.
    told.clear();
    const std::string path = temp.Write("in.txt", c.content);
    std::string text = "old";
    // Truncation still counts as success: the caller gets the shortened text, and the message is
    // the only sign that something was cut.
    ASSERT_TRUE(prepare.ReadFilteredText(path, nullptr, text)) << c.content;
    EXPECT_EQ(text.size(), c.length) << c.content;
    EXPECT_EQ(told.size(), c.truncated ? 1u : 0u) << c.content;
    if (c.truncated && !told.empty()) {
      EXPECT_EQ(told[0], path + " was too large and was truncated.");
    }
  }
}

TEST_F(TextPreparationTest, FailuresLeaveTheTextAsItWas) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {temp / "program", temp.Write("bad.txt", "fail")},          // the filter fails
      {temp / "program", temp / "missing.txt"},                   // no size
      {temp / "program", temp.Write("b.brf", "braille")},         // no CvBrlBack.so in the folder
      {temp / "nowhere", temp.Write("ok.docx", "text")},          // no plug-ins at all
      {temp / "program", temp.Path()},                            // a folder, not a file
  };
  for (const auto& [folder, path] : cases) {
    // A marker text shows that a failed read neither clears the caller's string nor leaves half a
    // result in it.
    std::string text = "unchanged";
    EXPECT_FALSE(Prepare(folder).ReadFilteredText(path, nullptr, text)) << path;
    EXPECT_EQ(text, "unchanged") << path;
  }
  // The message callback is for truncation; these failures are told by the return value alone.
  EXPECT_TRUE(told.empty());
}

TEST_F(TextPreparationTest, StagedPluginsReadCapitalExtensionsAndEmptyFiles) {
  // This test runs the plug-ins from the stage folder in place of the fake, so it checks names,
  // loading and results together.
  TextPreparation prepare = Prepare(QUILLET_STAGE_DIR);
  std::string text;
  // The file holds one byte per accented letter and the result two, since it is UTF-8. The literal
  // is split before the last "e" because a hex escape would otherwise take that letter as another
  // digit.
  ASSERT_TRUE(prepare.ReadFilteredText(temp.Write("READ ME.TXT", "caf\xE9 cr\xE8me br\xFBl\xE9" "e\r\n"), nullptr, text));
  // The text comes out ready for speech: accents kept, every line feed with a
  // carriage return in front.
  EXPECT_EQ(text, "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9" "e\r\r\n");
  ASSERT_TRUE(prepare.ReadFilteredText(temp.Write("STORY.BRF", ",! cat sat on ! mat4"), nullptr, text));
  EXPECT_EQ(text, "The cat sat on the mat.");
  ASSERT_TRUE(prepare.ReadFilteredText(temp.Write("PAGE.HTM", "<p>Caf&eacute;</p>"), nullptr, text));
  EXPECT_EQ(text, "Caf\xC3\xA9");
  // The old value makes the next check count: an empty file is a success that replaces the text
  // with nothing, unlike a failure, which would leave "old" in place.
  text = "old";
  ASSERT_TRUE(prepare.ReadFilteredText(temp.Write("empty.txt", ""), nullptr, text));
  EXPECT_EQ(text, "");
  // The extension picks a plug-in, but the content decides whether the read works, so the call
  // fails here without a message.
  EXPECT_FALSE(prepare.ReadFilteredText(temp.Write("photo.doc", "\xFF\xD8\xFF\xE0 not a document"), nullptr, text));
  EXPECT_TRUE(told.empty());
}

// A translator that answers as it is told.
class FakeQbx : public QbxEngine {
 public:
  void Release() override {}
  int32_t LoadTable(const char*) override { return 0; }
  int32_t BackTranslate(const char* braille, char** print, int32_t, int32_t) override {
    // On a negative answer the out pointer is left unwritten, so the caller must look at the
    // result before it touches the text.
    if (answer < 0) return answer;
    *print = strdup((std::string("print of ") + braille).c_str());
    return answer;
  }
  void FreeText(char* text) override {
    // Pairs with the strdup in BackTranslate. The count lets the test see that the text went back
    // through the engine that made it.
    free(text);
    ++freed;
  }
  int32_t answer = 0;
  int freed = 0;
};

// The result is copied into a std::string before the engine's text is freed, once. An error code
// and a null translator both come out as an empty string.
TEST(BackTranslateTest, ResultOnlyFromAWorkingTranslatorAndItsTextIsGivenBack) {
  FakeQbx qbx;
  EXPECT_EQ(BackTranslate(&qbx, ",hi"), "print of ,hi");
  EXPECT_EQ(qbx.freed, 1);
  qbx.answer = QBX_ERROR_TRANSLATION;
  EXPECT_EQ(BackTranslate(&qbx, ",hi"), "");
  EXPECT_EQ(BackTranslate(nullptr, ",hi"), "");
}

}  // namespace
}  // namespace send
