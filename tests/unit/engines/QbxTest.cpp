// The braille translator through its factory, as the program uses it.
#include <gtest/gtest.h>

#include <memory>

#include "EngineTestAudio.h"
#include "device/EngineBindings.h"
#include "support/TempDir.h"

using device::EngineBindings;
using testing_support::TempDir;

namespace {

class QbxTest : public testing::Test {
 protected:
  void SetUp() override {
    // No table is loaded here. Tests that translate load one themselves, and the test of the
    // missing table depends on a fresh engine.
    ASSERT_TRUE(engines.CreateQbx());
    qbx = engines.Qbx();
  }
  // The print text, or "<error N>".
  std::string Translate(const std::string& braille) {
    char* print = nullptr;
    int32_t result = qbx->BackTranslate(braille.c_str(), &print, 0, 0);
    // Errors are negative. They become text, so that a failed translation shows its number in the
    // comparison.
    if (result < 0) return "<error " + std::to_string(result) + ">";
    std::string text = print ? print : "<null>";
    qbx->FreeText(print);
    return text;
  }

  EngineBindings engines{engine_tests::StagedCommonFolder()};
  QbxEngine* qbx = nullptr;
};

TEST_F(QbxTest, BackTranslatesGradeTwoLinesToPrint) {
  ASSERT_EQ(qbx->LoadTable(engines.QbxTablePath().c_str()), QBX_OK);
  struct Case { const char* braille; const char* print; };
  // The first two cases are one sentence in both forms of braille ASCII: lower case with braces,
  // and upper case with brackets. Both must give the same print.
  const Case cases[] = {
      {",! qk br{n fox jumps ov} ! lazy dog4", "The quick brown fox jumps over the lazy dog."},
      {",! QK BR[N FOX JUMPS OV] ! LAZY DOG4", "The quick brown fox jumps over the lazy dog."},
      {",k is p{}4", "Knowledge is power."},
      {",*n %d h _! {n books4", "Children should have their own books."},
      {R"(,d y "k ": ! p w5t8)", "Do you know where the people went?"},
      {",x 0 ! f/ \"t 9 _m ye>s4", "It was the first time in many years."},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Translate(c.braille), c.print) << c.braille;
  }
}

TEST_F(QbxTest, KeepsLineEndsAndPageBreaks) {
  ASSERT_EQ(qbx->LoadTable(engines.QbxTablePath().c_str()), QBX_OK);
  // Line ends are kept as they came, CR LF as well as a lone LF, and the form feed between pages
  // stays in its place.
  EXPECT_EQ(Translate(",k is p{}4\r\n\r\n,x 0 ! f/ \"t4\n\f,k is p{}4"),
            "Knowledge is power.\r\n\r\nIt was the first time.\n\fKnowledge is power.");
}

TEST_F(QbxTest, WithoutItsTableItFails) {
  // A marker that is not null, to show that the failing call sets the pointer to null itself.
  char* print = reinterpret_cast<char*>(1);
  EXPECT_EQ(qbx->BackTranslate(",k is p{}4", &print, 0, 0), QBX_ERROR_NO_TABLE);
  EXPECT_EQ(print, nullptr);

  TempDir dir;
  struct Case { std::string name, content; int32_t result; };
  const Case cases[] = {
      {"missing.bin", "", QBX_ERROR_NO_TABLE_FILE},
      {"empty.bin", "; nothing here\n", QBX_ERROR_BAD_TABLE_FILE},
      {"other-section.bin", "[Forward]\nTables=en-us-g2.ctb\n", QBX_ERROR_BAD_TABLE_FILE},
      {"unknown-table.bin", "[BackTranslation]\nTables=no-such-table.ctb\n", QBX_ERROR_BAD_TABLE_FILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir / c.name;
    // An empty content stands for a file that isn't there, so the first case leaves the path
    // without a file.
    if (!c.content.empty()) dir.Write(c.name, c.content);
    EXPECT_EQ(qbx->LoadTable(path.c_str()), c.result);
    // A load that fails must not leave a half-loaded table behind, so translating is still refused
    // after each case.
    EXPECT_EQ(qbx->BackTranslate(",k is p{}4", &print, 0, 0), QBX_ERROR_NO_TABLE);
  }
  EXPECT_EQ(qbx->LoadTable(nullptr), QBX_ERROR_BAD_ARGUMENT);
}

TEST_F(QbxTest, AFailedLoadKeepsTheTablesLoadedBefore) {
  ASSERT_EQ(qbx->LoadTable(engines.QbxTablePath().c_str()), QBX_OK);
  TempDir dir;
  std::string bad = dir.Write("bad.bin", "[BackTranslation]\nTables=no-such-table.ctb\n");
  EXPECT_EQ(qbx->LoadTable(bad.c_str()), QBX_ERROR_BAD_TABLE_FILE);
  // The contracted result shows that the first table is still in use: without it Translate would
  // return an error text.
  EXPECT_EQ(Translate(",k is p{}4"), "Knowledge is power.");
}

TEST_F(QbxTest, TableFileNamesTablesBesideItAndTakesBackslashPaths) {
  TempDir dir;
  // A table of our own beside the file: uncontracted, so "k" stays "k".
  dir.Write("mine.ctb", "include en-us-g1.ctb\n");
  // The table is named without a folder, so it has to be looked up beside this file. It in turn
  // includes a table that isn't in the folder.
  std::string path = dir.Write("qbxusrev.bin", "[BackTranslation]\nTables=mine.ctb\n");
  std::string backslashed = path;
  for (char& ch : backslashed) if (ch == '/') ch = '\\';
  ASSERT_EQ(qbx->LoadTable(backslashed.c_str()), QBX_OK);
  // The capital sign and the full stop are still translated, but "k" is no longer "knowledge" and
  // the braces stay as they are, which the contracted table would have turned into letters.
  EXPECT_EQ(Translate(",k is p{}4"), "K is p{}.");
}

}  // namespace
