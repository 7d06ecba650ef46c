// The pieces of the reader that have rules of their own: clock values,
// references inside a book, the book identifier, the point plan.
#include <gtest/gtest.h>

#include "AudioFormat.h"
#include "BookFiles.h"
#include "HtmlDocument.h"
#include "Navigation.h"
#include "Timeline.h"
#include "support/TempDir.h"

namespace {

using testing_support::TempDir;

TEST(ClockValues, AllSmilFormsAreRead) {
  struct Row {
    const char* text;
    bool ok;
    double seconds;
  };
  // Fields between colons count from the right: "0:01:02.500" is 0 hours, 1 minute and 2.5
  // seconds, which makes 62.5. The refused rows include values a plain number parser would take:
  // nan, inf, and 1e300, which fits a double yet is refused both alone and as the minutes field.
  const Row rows[] = {
      {"npt=12.345s", true, 12.345}, {"npt=3s", true, 3},        {"0:01:02.500", true, 62.5},
      {"01:02.5", true, 62.5},       {"12.5s", true, 12.5},      {"12.5", true, 12.5},
      {"500ms", true, 0.5},          {"1.5min", true, 90},       {"2h", true, 7200},
      {" npt=1.0s ", true, 1.0},     {"", false, 0},             {"abc", false, 0},
      {"12parsecs", false, 0},       {"1:2:3:4", false, 0},      {"-3s", false, 0},
      {"1e300s", false, 0},          {"nan", false, 0},          {"inf", false, 0},
      {"1:1e300:00", false, 0},
  };
  for (const Row& row : rows) {
    // No row expects -1, so a parser that says yes without storing a value is caught. After a
    // refusal the value is not looked at.
    double seconds = -1;
    EXPECT_EQ(reader::ParseClockValue(row.text, seconds), row.ok) << row.text;
    if (row.ok) {
      EXPECT_NEAR(seconds, row.seconds, 1e-9) << row.text;
    }
  }
}

// The one pass over an HTML page before it is parsed: what it gives the
// parser and how deep it says the parser will nest.
TEST(HtmlScan, EmptyElementsAreClosedAndEndTagsCloseWhatTheParserCloses) {
  struct Row {
    const char* html;
    const char* parsed;
    int deepest;
  };
  // Depth is the peak number of elements open at once. In the b and i row the end tag of b closes
  // i as well, so the second b opens at one and the peak stays 2. In the table row the div end tag
  // cannot reach past the table, so div, table and span give 3. An end tag that matches nothing
  // closes nothing. An unquoted attribute value takes the slash that follows it, so the link with
  // href=x/ stays open and counts 1.
  const Row rows[] = {
      {"<div/><div />", "<div></div><div ></div>", 0},
      {"<a id=\"p1\"/>text", "<a id=\"p1\"></a>text", 0},
      {"<a href=x/>link</a>", "<a href=x/>link</a>", 1},
      {"<br/><img src=\"a\"/><p>one<p>two", "<br/><img src=\"a\"/><p>one<p>two", 0},
      {"<div><span></div></span>", "<div><span></div></span>", 2},
      {"<div></span><div></span>", "<div></span><div></span>", 2},
      {"<b><i></b><b>", "<b><i></b><b>", 2},
      {"<div><table><span></div></table><div>", "<div><table><span></div></table><div>", 3},
      {"<title>a <b> c</title><b>", "<title>a <b> c</title><b>", 1},
      {"<!-- <div> --><p title=\"a>b\">x", "<!-- <div> --><p title=\"a>b\">x", 0},
      {"a < b <3", "a < b <3", 0},
  };
  for (const Row& row : rows) {
    std::string parsed;
    const reader::HtmlShape shape = reader::ScanHtml(row.html, parsed, 1000);
    EXPECT_EQ(parsed, row.parsed) << row.html;
    EXPECT_EQ(shape.deepest, row.deepest) << row.html;
  }
}

TEST(BookReferences, StayInsideTheBookFolder) {
  struct Row {
    const char* href;
    const char* path;  // relative to the book folder; empty: refused
    const char* fragment;
  };
  // A reference is judged by where it ends up: "sub/../../outside.smil" enters sub, returns to the
  // book folder and then leaves it, so it is refused although it starts inside. A bare fragment
  // means the document holding the link, here ncc.html. Percent escapes are decoded and
  // backslashes become slashes.
  const Row rows[] = {
      {"s1.smil#par3", "s1.smil", "par3"},
      {"sub/chapter%201.smil", "sub/chapter 1.smil", ""},
      {"#only-id", "ncc.html", "only-id"},
      {"sub\\two.smil", "sub/two.smil", ""},
      {"../outside.smil", "", ""},
      {"sub/../../outside.smil", "", ""},
      {"/etc/passwd", "", ""},
      {"http://example.org/a.smil", "", ""},
  };
  for (const Row& row : rows) {
    reader::Reference ref = reader::ResolveReference("/books/b", "/books/b/ncc.html", row.href);
    std::string expected = *row.path ? std::string("/books/b/") + row.path : "";
    EXPECT_EQ(ref.path, expected) << row.href;
    // An empty path is the sign of a refusal; the fragment of a refused reference is left
    // unchecked.
    if (*row.path) {
      EXPECT_EQ(ref.fragment, row.fragment) << row.href;
    }
  }
}

TEST(BookReferences, NamesDifferingInCaseAreFound) {
  TempDir dir;
  dir.Write("Book/Audio/Chapter1.MP3", "x");
  // Folders and file all differ in case here, and the answer is the name as the disk has it, not
  // as it was asked for.
  EXPECT_EQ(reader::FindExistingFile(dir / "book/audio/chapter1.mp3"), dir / "Book/Audio/Chapter1.MP3");
  EXPECT_EQ(reader::FindExistingFile(dir / "Book/Audio/missing.mp3"), "");
}

// A timeline of three clips at known places, and points at its anchors.
struct PlanFixture {
  reader::Book book;
  reader::Timeline timeline;
  PlanFixture() {
    // The clips lie end to end, so they start at samples 0, 24000 and 36000 and the total is
    // 72000.
    uint64_t start = 0;
    for (uint64_t length : {24000u, 12000u, 36000u}) {
      reader::TimedClip clip;
      clip.start = start;
      clip.length = length;
      start += length;
      timeline.clips.push_back(clip);
    }
    timeline.total = start;
    timeline.fileStart["/b/a.smil"] = 0;
    // The first number is the index of the clip where the anchor stands: "three" holds 2 and so
    // begins at sample 36000.
    timeline.anchors["/b/a.smil#one"] = {0, 1, ""};
    timeline.anchors["/b/a.smil#two"] = {1, 2, ""};
    timeline.anchors["/b/a.smil#three"] = {2, 3, ""};
  }
  void Point(const char* label, const char* ref) { book.points.push_back({label, ref}); }
};

TEST(PointPlan, PositionsAreWholeFramesOfTheStream) {
  PlanFixture f;
  f.Point("One", "/b/a.smil#one");
  f.Point("Two", "/b/a.smil#two");
  f.Point("", "/b/a.smil#three");
  reader::NavigationPlan plan;
  std::string error;
  ASSERT_TRUE(reader::PlanNavigation(f.book, f.timeline, nullptr, plan, error)) << error;
  // The plan adds an end marker after the three points of the book.
  ASSERT_EQ(plan.points.size(), 4u);
  // Adding half a frame before the division rounds to the nearest frame: if sample and delay come
  // to 1000, 1288 / 576 gives frame 2.
  auto frameOf = [](uint64_t sample) { return (sample + reader::kStreamDelay + 288) / 576; };
  // The first point takes frame 0 and is not worked out with frameOf, so what the stream holds
  // before the first sample belongs to it.
  EXPECT_EQ(plan.points[0].frame, 0u);
  EXPECT_EQ(plan.points[1].frame, frameOf(24000));
  EXPECT_EQ(plan.points[2].frame, frameOf(36000));
  // Adding 575 rounds up, where the points round to the nearest: a partly filled last frame still
  // counts.
  EXPECT_EQ(plan.points[3].frame, (72000 + reader::kStreamDelay + 575) / 576) << "the end covers the last sample";
  EXPECT_EQ(plan.points[2].label, "Section 3") << "a point without a label gets one";
  for (const auto& p : plan.points) EXPECT_EQ(p.position, p.frame * reader::kFrameBytes);

  uint64_t start = 0, end = 0;
  // Both ends of a range are included, so 1 through 2 stops where point 3, the end marker, begins.
  EXPECT_TRUE(reader::FindRange(plan, 1, 2, start, end, error));
  EXPECT_EQ(start, plan.points[1].frame);
  EXPECT_EQ(end, plan.points[3].frame);
}

TEST(PointPlan, TheNavigationFileKeepsTheBookIdentifierAsItIs) {
  // ql makes the device name from it; two books whose identifiers differ
  // only in characters a card refuses must stay two books.
  const std::pair<const char*, const char*> rows[] = {
      {"urn:lib:cafe/77", "urn:lib:cafe/77"},
      {"urn_lib_cafe_77", "urn_lib_cafe_77"},
      {"  two\nlines  ", "two lines"},  // one line in the file
  };
  for (const auto& [identifier, expected] : rows) {
    PlanFixture f;
    f.book.identifier = identifier;
    f.Point("One", "/b/a.smil#one");
    reader::NavigationPlan plan;
    std::string error;
    ASSERT_TRUE(reader::PlanNavigation(f.book, f.timeline, nullptr, plan, error)) << error;
    std::string text = reader::FormatNavigation(f.book, plan);
    // The identifier has to fill the first line; a newline left inside it would cut the text short
    // here and fail the row.
    EXPECT_EQ(text.substr(0, text.find('\n')), std::string("#guid ") + expected) << identifier;
  }
}

TEST(PointPlan, PointsOutOfOrderOrUnknownKeepTheirPlace) {
  PlanFixture f;
  f.Point("One", "/b/a.smil#one");
  f.Point("Three", "/b/a.smil#three");
  f.Point("Two again", "/b/a.smil#two");        // earlier in the audio than the point before
  f.Point("Lost", "/b/a.smil#no-such-id");      // falls back to the start of its file
  f.Point("Elsewhere", "/b/other.smil#x");      // not in the reading order
  reader::NavigationPlan plan;
  std::string error;
  ASSERT_TRUE(reader::PlanNavigation(f.book, f.timeline, nullptr, plan, error)) << error;
  // Five points and the end marker: a point whose target is not found is kept, not dropped.
  ASSERT_EQ(plan.points.size(), 6u);
  for (size_t i = 1; i < plan.points.size(); ++i)
    EXPECT_GE(plan.points[i].position, plan.points[i - 1].position) << "positions never go back";
  // "Two again" belongs at sample 24000 but follows "Three" at 36000, so it is raised to the frame
  // of "Three".
  EXPECT_EQ(plan.points[2].frame, plan.points[1].frame);
  uint64_t start = 0, end = 0;
  // "Lost" falls back to the file start and is raised in the same way, so it begins on the frame
  // where point 2 begins and the range has no length.
  EXPECT_FALSE(reader::FindRange(plan, 2, 2, start, end, error)) << "an empty point has no audio";
  EXPECT_FALSE(error.empty());
}

TEST(PointPlan, ABookWithoutPointsOrContentIsRefused) {
  PlanFixture f;
  reader::NavigationPlan plan;
  std::string error;
  EXPECT_FALSE(reader::PlanNavigation(f.book, f.timeline, nullptr, plan, error));
  EXPECT_FALSE(error.empty());
  f.Point("One", "/b/a.smil#one");
  // A point is there now, so the second refusal can only come from the missing content.
  f.timeline = reader::Timeline();  // no audio
  reader::BookText empty;
  // Cleared so that the message of the first refusal cannot satisfy the last check.
  error.clear();
  EXPECT_FALSE(reader::PlanNavigation(f.book, f.timeline, &empty, plan, error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
