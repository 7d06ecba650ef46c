#include "books/BookRange.h"

#include <gtest/gtest.h>

#include "core/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace {

using books::BookRange;
using testing_support::TempDir;
using List = std::vector<std::string>;

constexpr uint64_t MiB = 1048576;

// Four chapters of 1 MiB each, then the end marker at 4 MiB (positions and identifiers in hexadecimal).
const char* kFourChapters =
    "#guid book-1\n#type audio\n"
    "0 A One\n100000 B Two\n200000 C Three\n300000 D Four\n400000 E End\n";

class BookRangeTest : public testing::Test {
 protected:
  // A range loaded from `text`, with `free` bytes on the card.
  BookRange& Load(const std::string& text, uint64_t free, double factor = 1.0) {
    range_.navigationPath = temp_.Write("book.nav", text);
    range_.bookPath = "E:\\Books\\ncc.html";
    range_.speedFactor = factor;
    range_.freeSpace = free;
    EXPECT_TRUE(range_.LoadNavigation());
    return range_;
  }

  TempDir temp_;
  core::ScriptedPrompter prompter_;
  BookRange range_{prompter_};
};

TEST_F(BookRangeTest, LoadingFailsWithAMessage) {
  struct Case {
    const char* text;  // nullptr: no file at all
    bool loads;
    const char* message;
  } cases[] = {
      {nullptr, false, "Unable to open navigation points."},
      {"#type audio\nnot a point\n", false, "Error loading navigation points.\nNo navigation points were found."},
      {"", false, "Error loading navigation points.\nNo navigation points were found."},
      {"#type text\n", true, nullptr},  // a text book may come without points
      {"0 1 One\nbroken\n10 2 End\n", true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no file)");
    core::ScriptedPrompter prompter;
    BookRange range(prompter);
    range.navigationPath = c.text ? temp_.Write("case.nav", c.text) : temp_ / "missing.nav";
    EXPECT_EQ(range.LoadNavigation(), c.loads);
    EXPECT_EQ(prompter.Texts(), c.message ? List{c.message} : List{});
    if (c.message) {
      EXPECT_EQ(prompter.Messages()[0].options.caption, "Quillet Transfer");
    }
  }
}

TEST_F(BookRangeTest, InformationOnlyKeepsTheResults) {
  BookRange& r = Load(kFourChapters, 10 * MiB);
  r.SelectWholeBook();
  temp_.Write("book.nav", "#guid book-1\n#type audio\n#pages 4 90\n");
  EXPECT_TRUE(r.LoadNavigation(true));
  EXPECT_TRUE(r.Points().empty());
  EXPECT_EQ(r.Info().pagesA, 4);
  EXPECT_EQ(r.fromId, 10);
  EXPECT_EQ(r.throughId, 13);
}

TEST_F(BookRangeTest, SpaceCheck) {
  struct Case {
    const char* text;
    uint64_t free;
    bool fits;
    const char* message;
  } cases[] = {
      {kFourChapters, 2 * MiB, true, nullptr},
      {kFourChapters, MiB + MiB - 1, false,  // each chapter is one byte too long
       "There is not enough space on your flash card\nfor any of the items in this book."},
      {kFourChapters, MiB - 1, false, "There is not enough free space on your flash card\nfor a Digital Talking Book."},
      {"400000 1 End\n", 100 * MiB, false,  // only the end marker
       "There is not enough space on your flash card\nfor any of the items in this book."},
      // Exactly 1 MiB leaves nothing: only a point of length 0 fits.
      {"0 1 Empty\n0 2 Long\n100 3 End\n", MiB, true, nullptr},
      {"0 1 Short\n1 2 End\n", MiB, false,
       "There is not enough space on your flash card\nfor any of the items in this book."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + std::to_string(c.free));
    core::ScriptedPrompter prompter;
    BookRange range(prompter);
    range.navigationPath = temp_.Write("case.nav", c.text);
    range.freeSpace = c.free;
    ASSERT_TRUE(range.LoadNavigation());
    EXPECT_EQ(range.CheckSpace(), c.fits);
    EXPECT_EQ(prompter.Texts(), c.message ? List{c.message} : List{});
  }
}

TEST_F(BookRangeTest, NoPointsFailsTheSpaceCheckSilently) {
  BookRange& r = Load("#type text\n", 10 * MiB);
  EXPECT_FALSE(r.CheckSpace());
  EXPECT_TRUE(prompter_.Texts().empty());
}

TEST_F(BookRangeTest, WholeBook) {
  struct Case {
    uint64_t free;
    double factor;
    bool fits;
  } cases[] = {
      {5 * MiB, 1.0, true},
      {5 * MiB - 1, 1.0, false},  // 4 MiB of book, 1 MiB kept free
      {4 * MiB, 1.5, true},       // the faster book takes 2.7 MiB
      {3 * MiB, 1.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free) + " at " + std::to_string(c.factor));
    BookRange& r = Load(kFourChapters, c.free, c.factor);
    EXPECT_EQ(r.WholeBookFits(), c.fits);
    r.SelectWholeBook();
    EXPECT_EQ(r.fromId, 10);
    EXPECT_EQ(r.fromLabel, "One");
    EXPECT_EQ(r.throughId, 13);  // the point before the end marker
    EXPECT_EQ(r.throughLabel, "Four");
    EXPECT_EQ(r.fromRaw, 0u);
    EXPECT_EQ(r.throughRaw, 3 * MiB);  // raw again, whatever the speed
    EXPECT_NEAR(r.totalRaw, 4 * MiB, 1);  // rounded twice at 1.5: a byte either way
  }
}

TEST_F(BookRangeTest, ResultsStayUnsetUntilChosen) {
  BookRange& r = Load(kFourChapters, 10 * MiB);
  EXPECT_EQ(r.fromId, -1);
  EXPECT_EQ(r.throughId, -1);
  EXPECT_TRUE(r.fromLabel.empty());
  EXPECT_TRUE(r.throughLabel.empty());
}

TEST_F(BookRangeTest, ThroughListHoldsWhatFitsFromTheChosenStart) {
  struct Case {
    uint64_t free;
    double factor;
    int from;
    List through;
    std::string status;  // of the selected (last) Through entry
  } cases[] = {
      // The whole rest fits: "<end of book>" is offered and selected.
      {6 * MiB, 1.0, 0, {"One", "Two", "Three", "Four", "<end of book>"}, "4.0 MB selected"},
      {3 * MiB, 1.0, 2, {"Three", "Four", "<end of book>"}, "2.0 MB selected"},
      // A book that does not fit: the list stops at the last point that does.
      {3 * MiB, 1.0, 0, {"One", "Two"}, "2.0 MB selected"},
      {3 * MiB - 1, 1.0, 1, {"Two"}, "1.0 MB selected"},
      // 1.5 times the speed: each chapter takes 682.7 KB.
      {3 * MiB, 1.5, 0, {"One", "Two", "Three"}, "2.0 MB selected"},
      {4 * MiB, 1.5, 0, {"One", "Two", "Three", "Four", "<end of book>"}, "2.7 MB selected"},
      // No From selection: nothing.
      {6 * MiB, 1.0, -1, {}, "(Selection will not fit on card.)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.free) + " at " + std::to_string(c.factor) + " from " + std::to_string(c.from));
    BookRange& r = Load(kFourChapters, c.free, c.factor);
    EXPECT_EQ(r.FromLabels(), (List{"One", "Two", "Three", "Four"}));
    BookRange::ThroughList list = r.ThroughFor(c.from);
    EXPECT_EQ(list.labels, c.through);
    EXPECT_EQ(list.selected, static_cast<int>(c.through.size()) - 1);
    EXPECT_EQ(r.StatusText(c.from, list.selected), c.status);
  }
}

// The reader names its recording's bit rate: the selection says how long it
// plays. Without it only the size is known.
TEST_F(BookRangeTest, TheStatusSaysTheListeningTimeWhereTheBitRateIsKnown) {
  EXPECT_EQ(Load(kFourChapters, 64 * MiB).StatusText(0, 0), "1.0 MB selected");
  const std::string at48 = std::string("#mp3.bitrate 48\n") + kFourChapters;
  BookRange& r = Load(at48, 64 * MiB);
  BookRange::ThroughList list = r.ThroughFor(0);
  // 4 MiB at 48 kbit/s: 699 seconds.
  EXPECT_EQ(r.StatusText(0, list.selected), "4.0 MB selected, about 12 minutes of listening");
  EXPECT_EQ(r.StatusText(0, 0), "1.0 MB selected, about 3 minutes of listening");
}

TEST_F(BookRangeTest, EndOfBookAndTheLastPointGiveTheSameRange) {
  BookRange& r = Load(kFourChapters, 6 * MiB);
  // From "Two": Two, Three, Four, <end of book>.
  EXPECT_EQ(r.StatusText(1, 3), r.StatusText(1, 2));
  ASSERT_TRUE(r.Accept(1, 3));
  BookRange byEnd = r;
  ASSERT_TRUE(r.Accept(1, 2));
  for (const BookRange* chosen : {&byEnd, &r}) {
    EXPECT_EQ(chosen->fromId, 11);
    EXPECT_EQ(chosen->throughId, 13);
    EXPECT_EQ(chosen->throughLabel, "Four");
    EXPECT_EQ(chosen->fromRaw, MiB);
    EXPECT_EQ(chosen->throughRaw, 3 * MiB);
    EXPECT_EQ(chosen->totalRaw, 4 * MiB);
  }
  EXPECT_TRUE(prompter_.Texts().empty());
}

TEST_F(BookRangeTest, SpeedFactorGivesRawPositionsBack) {
  // 3000000 bytes of the book take 2000000 on the device at 1.5 times the speed.
  BookRange& r = Load("0 1 One\n2DC6C0 2 Two\n5B8D80 3 End\n", 10 * MiB, 1.5);
  EXPECT_EQ(r.Points()[1].position, 2000000u);
  ASSERT_TRUE(r.Accept(1, 0));
  EXPECT_EQ(r.fromRaw, 3000000u);
  EXPECT_EQ(r.throughRaw, 3000000u);
  EXPECT_EQ(r.totalRaw, 6000000u);
}

TEST_F(BookRangeTest, AThroughBeforeTheFromIsNoRange) {
  BookRange& r = Load(kFourChapters, 3 * MiB);
  // The Through list starts at the From point: From "Three" offers "Three" first.
  EXPECT_EQ(r.ThroughFor(2).labels.front(), "Three");
  ASSERT_TRUE(r.Accept(2, 0));
  EXPECT_EQ(r.fromId, 12);
  EXPECT_EQ(r.throughId, 12);
  // No Through entry, or one beyond the list, is no range: the message, the results as they were.
  for (auto [from, through] : {std::pair{3, -1}, {2, 5}, {-1, 0}, {7, 0}}) {
    SCOPED_TRACE(std::to_string(from) + " through " + std::to_string(through));
    prompter_.Clear();
    EXPECT_FALSE(r.Accept(from, through));
    EXPECT_EQ(prompter_.Texts(), List{"Error getting ranges."});
    EXPECT_EQ(r.StatusText(from, through), "(Selection will not fit on card.)");
    EXPECT_EQ(r.fromId, 12);
  }
}

TEST_F(BookRangeTest, FirstFromEntryFollowsTheReadingPosition) {
  struct Case {
    uint32_t start;     // raw, where the copy on the device begins
    uint32_t position;  // scaled, within that copy
    double factor;
    int from;
  } cases[] = {
      {0, 0, 1.0, 0},
      {0, 5, 1.0, 0},                      // inside the first chapter
      {0, 0x100000, 1.0, 1},               // at the start of "Two"
      {0x100000, 0x180000, 1.0, 2},        // copy from "Two", half-way into "Three"
      {0, 0x2FFFFF, 1.0, 2},               // the last byte of "Three"
      {0x300000, 0x10, 1.0, 0},            // beyond every From point: the first entry
      {0x180000, 0x80000, 1.5, 2},         // 1 MiB scaled + 0.5 MiB lies in "Three" of the faster book
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.position));
    BookRange& r = Load(kFourChapters, 10 * MiB, c.factor);
    r.existingStart = c.start;
    r.existingPosition = c.position;
    EXPECT_EQ(r.InitialFrom(), c.from);
  }
}

TEST_F(BookRangeTest, ADiscLeavingTakesOnlyABookInItsRoot) {
  struct Case {
    const char* book;
    const char* root;
    bool closes;
  } cases[] = {
      {"E:\\ncc.html", "E:\\", true},
      {"e:\\NCC.HTML", "E:\\", true},
      {"E:/ncc.html", "e:\\", true},
      {"E:\\Books\\ncc.html", "E:\\", false},
      {"F:\\ncc.html", "E:\\", false},
      {"", "E:\\", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.book);
    range_.bookPath = c.book;
    EXPECT_EQ(range_.LiesInDriveRoot(c.root), c.closes);
  }
}

}  // namespace
