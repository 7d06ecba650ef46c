#include "send/BraillePages.h"

#include <gtest/gtest.h>

#include <climits>

#include "device/DeviceBinding.h"
#include "support/TempDir.h"

namespace {

using send::BraillePageOffset;
using send::GetBraillePageOffset;
using testing_support::TempDir;

// Pages of text, each ending in its number and a form feed; 0 leaves the
// page without a number.
std::string Pages(std::initializer_list<int> numbers) {
  std::string text;
  int page = 0;
  for (int n : numbers) {
    text += "Text of page " + std::string(1, static_cast<char>('a' + page++ % 26)) + "\r\n";
    if (n != 0) text += "                " + std::to_string(n) + "\r\n";
    else text += "no number here\r\n";
    text += '\f';
  }
  return text;
}

TEST(BraillePageOffsetTest, NumbersAtTheFootOfThePages) {
  struct Case { const char* what; std::string text; int offset; };
  const Case cases[] = {
      {"numbering from 1", Pages({1, 2, 3, 4, 5}), 0},
      {"odd pages unnumbered", Pages({1, 0, 3, 0, 5}), 0},
      {"a restart at page 4 counts from there", Pages({1, 0, 3, 0, 1, 0, 3}), -4},
      {"preliminary pages then page 1", Pages({0, 0, 0, 0, 1, 2, 3}), -4},
      {"a book that starts at page 7", Pages({7, 8, 9}), 6},
      {"odd pages never decide", Pages({1, 9, 3, 42, 5}), 0},
      {"no numbers at all", Pages({0, 0, 0}), 0},
      {"no form feed", "just text 12\r\n", 0},
      {"a form feed too near the start", "12\f34\r\n\f", 0},
      {"a line break before the digits holds no number", "Text\r\n\r\n\f", 0},
      {"digits on the line before a CR run", "Text 3\r\n\f", 2},
      {"line feeds alone (mixed ends) also", "Text\n4\n\f", 3},
      {"only the first 40 pages", [] {
         std::string t;
         for (int p = 0; p < 40; ++p) t += "page\r\n" + std::to_string(p + 1) + "\r\n\f";
         return t + "page\r\n99\r\n\f";  // page 40 would disagree
       }(), 0},
      {"the offset is kept in 16 bits", Pages({70000}), static_cast<int16_t>(70000 - 1)},
      {"a huge number does not overflow", "page 99999999999999999999999\f",
       static_cast<int16_t>(static_cast<uint16_t>(LONG_MAX / 10 - 1))},
  };
  for (const Case& c : cases) EXPECT_EQ(BraillePageOffset(c.text), c.offset) << c.what;
}

TEST(BraillePageOffsetTest, ReadsTheFileThroughTheBackTranslation) {
  TempDir dir;
  // The braille file has LF line ends: the translator sees CR LF.
  std::string path = dir.Write("book.brf", "#a\n\f#b\n\f#c\n\f");
  std::string seen;
  // Braille numbers: the number sign and the letters a to i for 1 to 9.
  auto translate = [&](const std::string& braille) {
    seen = braille;
    std::string print;
    for (size_t i = 0; i < braille.size(); ++i) {
      if (braille[i] == '#' && i + 1 < braille.size()) print += static_cast<char>('1' + (braille[++i] - 'a'));
      else print += braille[i];
    }
    return print;
  };
  EXPECT_EQ(GetBraillePageOffset(path, translate), 0);
  EXPECT_EQ(seen, "#a\r\n\f#b\r\n\f#c\r\n\f");

  // A book whose first page is braille page 5.
  path = dir.Write("five.brf", "xxx #e\r\n\fxxx #f\r\n\f");
  EXPECT_EQ(GetBraillePageOffset(path, translate), 4);
}

TEST(BraillePageOffsetTest, OnlyTheFirst32768BytesAreRead) {
  TempDir dir;
  // Page 0 is braille page 12; page 2, past the first 32768 bytes, would
  // say 99 and decide otherwise.
  std::string pages = std::string(32768 - 20, 'x') + " 12\r\n\f" + "p\r\n\f";
  std::string path = dir.Write("long.brf", pages + std::string(16, 'y') + " 99\r\n\f");
  size_t length = 0;
  auto identity = [&](const std::string& braille) {
    length = braille.size();
    return braille;
  };
  // Only the first page is within reach: braille page 12 at page 0.
  EXPECT_EQ(GetBraillePageOffset(path, identity), 11);
  EXPECT_EQ(length, 32768u);
}

TEST(BraillePageOffsetTest, UnreadableFileOrNoTranslationGivesZero) {
  TempDir dir;
  bool called = false;
  auto translate = [&](const std::string&) {
    called = true;
    return std::string();
  };
  EXPECT_EQ(GetBraillePageOffset(dir / "missing.brf", translate), 0);
  EXPECT_FALSE(called);
  EXPECT_EQ(GetBraillePageOffset(dir.Path(), translate), 0) << "a folder";
  std::string path = dir.Write("book.brf", "text\r\n7\r\n\f");
  EXPECT_EQ(GetBraillePageOffset(path, translate), 0) << "the translator failed";
  EXPECT_TRUE(called);
  EXPECT_EQ(GetBraillePageOffset(path, send::TranslatorBackTranslation(nullptr)), 0) << "no translator";
}

TEST(ApplyBraillePageOffsetTest, OnlyBrailleReadyFilesTouchTheDevice) {
  // A binding without a library fails every call, so a call shows as 0.
  device::DeviceBinding unloaded;
  TempDir dir;
  auto identity = [](const std::string& t) { return t; };
  struct Case { std::string name; int result; };
  const Case cases[] = {{"a.txt", 1}, {"a.brl", 1}, {"a.brf.txt", 1}, {"brf", 1},
                        {"a.brf", 0}, {"A.BRF", 0}, {"a.Brf", 0}};
  for (const Case& c : cases) {
    std::string path = dir.Write(c.name, "text\r\n3\r\n\f");
    EXPECT_EQ(send::ApplyBraillePageOffset(unloaded, path, "\\Books\\" + c.name, identity), c.result) << c.name;
  }
}

}  // namespace

namespace {

TEST(ApplyPageOffsetTest, ADocumentsPrintedNumbersReachTheDeviceOnlyWhenTheyMoveThePages) {
  // A binding without a library fails every call, so a call shows as 0.
  device::DeviceBinding unloaded;
  TempDir dir;
  auto identity = [](const std::string& t) { return t; };
  struct Case {
    const char* name;
    bool hasPages;
    std::vector<long> numbers;
    int result;
  };
  const Case cases[] = {
      {"report.docx", false, {}, 1},                  // no printed pages: nothing to store
      {"plain.pdf", true, {1, 2, 3, 4}, 1},           // counted from 1 already
      {"unnumbered.pdf", true, {0, 0, 0}, 1},         // nothing printed
      {"preface.pdf", true, {0, 0, 0, 1, 2, 3}, 0},   // the offset is stored
      {"chapter.PDF", true, {41, 42, 43}, 0},         // a book's later pages
      {"book.brf", false, {}, 0},                     // braille keeps its own rule
  };
  for (const Case& c : cases) {
    std::string path = dir.Write(c.name, "text\r\n3\r\n\f");
    int asked = 0;
    auto read = [&](const std::string& pcPath, std::vector<long>& numbers) {
      ++asked;
      EXPECT_EQ(pcPath, path);
      numbers = c.numbers;
      return c.hasPages;
    };
    EXPECT_EQ(send::ApplyPageOffset(unloaded, path, std::string("\\Books\\") + c.name, identity, read), c.result)
        << c.name;
    EXPECT_EQ(asked, std::string(c.name) == "book.brf" ? 0 : 1) << c.name;
  }
  EXPECT_EQ(send::PageOffsetFromNumbers({0, 0, 0, 1, 2, 3}), -3);
  EXPECT_EQ(send::PageOffsetFromNumbers({41, 42, 43}), 40);
}

}  // namespace
