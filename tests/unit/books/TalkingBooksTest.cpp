// Which files are books, finding a book on a disc's root, and the names and
// numbers a book range takes to the device.
#include "books/TalkingBooks.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/TempDir.h"

namespace {

using testing_support::TempDir;

// The test creates none of these paths, so the answer rests on the text alone. Only the last
// component counts, and a trailing slash is ignored.
TEST(TalkingBookFile, NamesAndExtensionsWithoutRegardToCase) {
  struct Case {
    const char* path;
    bool book;
  } cases[] = {
      {"/media/cd/ncc.html", true},        {"/media/cd/NCC.HTML", true},   {"/home/u/Book.OPF", true},
      {"/home/u/book.opf", true},          {"/media/cd/ncc.htm", false},   {"/home/u/x.opf/notes.txt", false},
      {"/home/u/ncc.html/", true},         {"/home/u/book.opf/", true},    {"/home/u/myncc.html", false},
      {"/home/u/a:b\\ncc.html", false},  // "\" is part of a PC name here
      {"/home/u/opf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(books::IsTalkingBookFile(c.path), c.book) << c.path;
}

// An ncc.html file wins however many packages lie beside it. Without one, a single .opf is taken,
// but two are ambiguous and give an empty result.
TEST(FindBookInFolder, TheNccFileElseTheOnlyPackage) {
  struct Case {
    std::vector<std::string> files;    // made as files
    std::vector<std::string> folders;  // made as folders
    std::string expected;              // empty: no book
  } cases[] = {
      {{"ncc.html", "a.opf", "b.opf"}, {}, "ncc.html"},
      {{"a.opf", "b.opf"}, {}, ""},
      {{"book.opf", "notes.txt"}, {}, "book.opf"},
      {{"NCC.HTML"}, {}, "NCC.HTML"},
      {{"book.opf"}, {"ncc.html"}, "book.opf"},  // a folder named ncc.html is no book
      {{"readme.txt"}, {"sub"}, ""},
      {{}, {}, ""},
  };
  for (const Case& c : cases) {
    // A new folder for each case: an ncc.html left from an earlier one would win over the packages
    // of the next.
    TempDir disc;
    for (const std::string& f : c.files) disc.Write(f, "x");
    for (const std::string& f : c.folders) std::filesystem::create_directories(disc / f);
    EXPECT_EQ(books::FindBookInFolder(disc.Path() + "/"), c.expected.empty() ? "" : disc / c.expected)
        << testing::PrintToString(c.files);
  }
  EXPECT_EQ(books::FindBookInFolder("/no/such/folder"), "");
}

// The title and the From label are compared without regard to case, and the label's own spelling
// is kept. An empty title leaves no leading blank.
TEST(RangeTitle, TheBookTitleIsLeftOutWhenItIsTheFromLabel) {
  struct Case {
    const char *title, *from, *through, *expected;
  } cases[] = {
      {"Chapter 1", "CHAPTER 1", "Chapter 5", "CHAPTER 1 through Chapter 5"},
      {"Moby Dick", "Chapter 1", "Chapter 5", "Moby Dick Chapter 1 through Chapter 5"},
      {"", "Side 2", "Side 3", "Side 2 through Side 3"},
  };
  for (const Case& c : cases) EXPECT_EQ(books::RangeTitle(c.title, c.from, c.through), c.expected) << c.title;
}

// Pages 12 to 300 give 11. A last page alone is enough to count as known, so 0 and 40 give -1,
// which is why the result is signed; with both zero the offset is 0.
TEST(PageOffset, FirstPageMinusOneWhenThePagesAreKnown) {
  struct Case {
    uint16_t a, b;
    int16_t expected;
  } cases[] = {{0, 0, 0}, {12, 300, 11}, {1, 40, 0}, {0, 40, -1}};
  for (const Case& c : cases) {
    books::BookInfo info;
    info.pagesA = c.a;
    info.pagesB = c.b;
    EXPECT_EQ(books::PageOffset(info), c.expected) << c.a << " " << c.b;
  }
}

// The scale is in units of 1/100000, so 150000 means 1.5. With the first argument 0 the scale is
// ignored and the factor is 1.
TEST(SpeedFactor, TheScaleCountsOnlyWithTimeCompressionOn) {
  EXPECT_DOUBLE_EQ(books::SpeedFactor(0, 150000), 1.0);
  EXPECT_DOUBLE_EQ(books::SpeedFactor(1, 150000), 1.5);
}

}  // namespace
