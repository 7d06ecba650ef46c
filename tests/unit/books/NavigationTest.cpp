/*
 * Feeds short navigation texts to the parser and checks which information values and points come
 * out. Most tests go through Parse, which gives the parser a fresh result for each text, and
 * several flatten the points into one string with Describe so that a single comparison covers
 * order, count and content. Positions and identifiers are hexadecimal in the file, while the
 * expected values are decimal. The speed conversions are also checked by themselves, and the last
 * test parses text produced by the reader's own formatter, so the two sides cannot drift apart
 * unnoticed.
 */
#include "books/Navigation.h"

#include <gtest/gtest.h>

#include "Navigation.h"  // the reader's writer of the same file

namespace {

using books::BookInfo;
using books::BookType;
using books::NavPoint;
using books::ParseNavigation;

struct Loaded {
  BookInfo info;
  std::vector<NavPoint> points;
};

// Starts from a new Loaded on each call, so a field that no line sets shows its default: type
// Unknown, protected, mode 0. Cases can therefore run in a loop without values leaking from one to
// the next.
Loaded Parse(const std::string& text, double factor = 1.0, bool infoOnly = false) {
  Loaded loaded;
  ParseNavigation(text, factor, infoOnly, loaded.info, loaded.points);
  return loaded;
}

// Each point becomes position/identifier/label and ends with ";", so an empty string means that no
// point was kept.
std::string Describe(const std::vector<NavPoint>& points) {
  std::string out;
  for (const NavPoint& p : points) out += std::to_string(p.position) + "/" + std::to_string(p.identifier) + "/" + p.label + ";";
  return out;
}

// The label is the last thing on a line, so a carriage return left behind would show up in it. The
// fourth text ends in a lone "\r" with no newline after it. 0x1000 is 4096 and 0x2328 is 9000.
TEST(NavigationFile, LineEndsDoNotChangeThePoints) {
  const std::string want = "0/0/Title;4096/1/Chapter one;9000/2/End of book;";
  for (const char* text : {"0 0 Title\n1000 1 Chapter one\n2328 2 End of book\n",
                           "0 0 Title\r\n1000 1 Chapter one\r\n2328 2 End of book\r\n",
                           "0 0 Title\n1000 1 Chapter one\n2328 2 End of book",
                           "0 0 Title\r\n1000 1 Chapter one\r\n2328 2 End of book\r"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Describe(Parse(text).points), want);
  }
}

// A bad line yields no point, and so an empty string here. The label is trimmed at both ends. Nine
// F digits overflow 32 bits, and the low 32 bits that remain are 4294967295.
TEST(NavigationFile, PointLinesThatCannotBeReadAreSkipped) {
  struct Case {
    const char* line;
    const char* points;  // what is kept
  } cases[] = {
      {"10 2 Chapter", "16/2/Chapter;"},
      {"1a2B 3 x", "6699/3/x;"},                       // both cases of hexadecimal letters
      {"\t 10\t 2   Spaced label  ", "16/2/Spaced label;"},
      {"10 2", ""},                                     // no label
      {"10 2    ", ""},                                 // a label of blanks only
      {"Gap 2 Chapter", ""},                            // starts with a letter beyond F
      {"10 Zed", ""},                                   // no identifier
      {"10 FFFFFFFF Chapter", ""},                      // identifier -1
      {"", ""},
      {"   ", ""},
      {"10 2XChapter", "16/2/Chapter;"},                // one character separates the label
      {"FFFFFFFFF 1 Long", "4294967295/1/Long;"},       // digits keep accumulating in 32 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(Describe(Parse(c.line).points), c.points);
  }
}

// Keys and the values of type and protected are matched without regard to case. The mode is
// translated, not copied: 4 in the file is stored as 1.
TEST(NavigationFile, InformationLines) {
  Loaded l = Parse(
      "#guid urn:isbn:123\n#Title  The Hobbit \n#TYPE Text\n#pages 5 300\n#protected NO\n"
      "#mp3.bitrate 32\n#mp3.resamplerate 22050\n#mp3.mode 4\n#unknown thing\n#title\n");
  EXPECT_EQ(l.info.guid, "urn:isbn:123");
  EXPECT_EQ(l.info.title, " The Hobbit");  // leading blanks stay, trailing go; "#title" alone is ignored
  EXPECT_EQ(l.info.type, BookType::Text);
  EXPECT_EQ(l.info.pagesA, 5);
  EXPECT_EQ(l.info.pagesB, 300);
  EXPECT_FALSE(l.info.isProtected);
  EXPECT_EQ(l.info.mp3BitRate, 32);
  EXPECT_EQ(l.info.mp3ResampleRate, 22050);
  EXPECT_EQ(l.info.mp3Mode, 1);
  EXPECT_TRUE(l.points.empty());
}

// The expected values hold after the whole text is read, so a later line can override an earlier
// one. An unknown type leaves the type alone, but an unknown protected value switches protection
// back on after "no". 70000 pages wrap to 70000 - 65536 = 4464.
TEST(NavigationFile, InformationValuesThatChangeNothing) {
  struct Case {
    const char* text;
    BookType type;
    uint16_t pagesA;
    bool isProtected;
    int32_t mode;
  } cases[] = {
      {"#type video\n", BookType::Unknown, 0, true, 0},
      {"#type audio\n#type other\n", BookType::Audio, 0, true, 0},  // a later unknown value keeps the type
      {"#pages 12\n", BookType::Unknown, 0, true, 0},               // one number only
      {"#pages 70000 2\n", BookType::Unknown, 4464, true, 0},       // stored in 16 bits
      {"#protected\n", BookType::Unknown, 0, true, 0},              // no value: stays protected
      {"#protected yes\n#protected No\n", BookType::Unknown, 0, false, 0},
      {"#protected no\n#protected maybe\n", BookType::Unknown, 0, true, 0},
      {"#mp3.mode 3\n", BookType::Unknown, 0, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Loaded l = Parse(c.text);
    EXPECT_EQ(l.info.type, c.type);
    EXPECT_EQ(l.info.pagesA, c.pagesA);
    EXPECT_EQ(l.info.isProtected, c.isProtected);
    EXPECT_EQ(l.info.mp3Mode, c.mode);
  }
}

// Both point lines are well formed, so the empty list comes from the flag and not from skipping.
TEST(NavigationFile, InformationOnlyLeavesThePoints) {
  Loaded l = Parse("#title T\n0 0 One\n10 1 End\n", 1.0, true);
  EXPECT_EQ(l.info.title, "T");
  EXPECT_TRUE(l.points.empty());
}

TEST(NavigationFile, PositionsAreScaledBySpeed) {
  // 3000000 = 0x2DC6C0 read at 1.5 times the speed takes 2000000 bytes, and gives back 3000000.
  Loaded l = Parse("2DC6C0 1 Chapter\n", 1.5);
  // Stops the test here if the point was dropped, since reading points[0] of an empty vector is
  // undefined.
  ASSERT_EQ(l.points.size(), 1u);
  EXPECT_EQ(l.points[0].position, 2000000u);
  EXPECT_EQ(books::RawValue(l.points[0].position, 1.5), 3000000u);
}

// Scaling divides by the factor and the raw value multiplies by it. Doubling 4000000000 would pass
// the 32-bit limit, so the result is held at the maximum instead of wrapping.
TEST(SpeedConversion, RoundsAndStaysWithin32Bits) {
  struct Case {
    uint32_t value;
    double factor;
    uint32_t scaled;
    uint32_t raw;
  } cases[] = {
      {3000000, 1.5, 2000000, 4500000},
      {5, 2.0, 3, 10},            // 2.5 rounds up
      {7, 1.0, 7, 7},
      {4000000000u, 2.0, 2000000000u, 4294967295u},  // held at the largest value
      {100, 0.0, 100, 100},       // no factor: taken as 1
      {100, -2.0, 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " at " + std::to_string(c.factor));
    EXPECT_EQ(books::ScaledValue(c.value, c.factor), c.scaled);
    EXPECT_EQ(books::RawValue(c.value, c.factor), c.raw);
  }
}

// What the reader writes, the sender reads back: every point and information line.
TEST(NavigationFile, ReadsWhatTheReaderWrites) {
  reader::Book book;
  book.identifier = "urn:uuid:1234-ABCD";
  book.title = "Nested: levels é";
  book.hasPages = true;
  book.firstPage = 3;
  book.lastPage = 120;
  reader::NavigationPlan plan;
  plan.audio = true;
  plan.points = {{0, "Cover", 0, 0}, {1, "Part 1: Beginnings", 0, 417 * 40}, {2, "Chapter 2", 0, 0x1A2B3C},
                 {3, "End of book", 0, 0x2000000}};
  Loaded l = Parse(reader::FormatNavigation(book, plan));
  EXPECT_EQ(l.info.guid, book.identifier);
  EXPECT_EQ(l.info.title, book.title);
  EXPECT_EQ(l.info.type, BookType::Audio);
  EXPECT_EQ(l.info.pagesA, 3);
  EXPECT_EQ(l.info.pagesB, 120);
  // Protected is the default, so false here proves that the reader wrote a line that turns it off.
  EXPECT_FALSE(l.info.isProtected);
  EXPECT_NE(l.info.mp3BitRate, 0);
  EXPECT_NE(l.info.mp3Mode, 0);
  ASSERT_EQ(l.points.size(), plan.points.size());
  for (size_t i = 0; i < plan.points.size(); ++i) {
    EXPECT_EQ(l.points[i].position, plan.points[i].position);
    EXPECT_EQ(l.points[i].identifier, plan.points[i].id);
    EXPECT_EQ(l.points[i].label, plan.points[i].label);
  }
}

}  // namespace
