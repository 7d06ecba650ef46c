#include "books/AudioRange.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace {

using books::AudioRange;
using books::kAudioStep;
using List = std::vector<std::string>;

// The record of the copy on the device: its size, where it starts in the source, where it is read.
DvAttributesEx Record(uint32_t sourceSize, uint32_t copySize = 0, uint32_t copyStart = 0, uint32_t reading = 0) {
  DvAttributesEx record{};
  record.size = copySize;
  record.audioStart = copyStart;
  record.sourceSize = sourceSize;
  record.readingPosition = reading;
  return record;
}

List Texts(const std::vector<AudioRange::Entry>& entries) {
  List texts;
  for (const auto& e : entries) texts.push_back(e.text);
  return texts;
}

constexpr uint64_t kPlenty = 100000000;

TEST(AudioRange, StartTimesAreTheMarksInsideTheFile) {
  struct Case {
    uint32_t size;
    List starts;
  } cases[] = {
      {3000000, {"Beginning", "5 minutes", "10 minutes"}},
      {2400000, {"Beginning", "5 minutes"}},  // the mark at the very end is not a start
      {1200000, {"Beginning"}},
      {1, {"Beginning"}},
      {0, {"Beginning"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    AudioRange range("book.aa", kPlenty, 1.0, Record(c.size, 1));
    EXPECT_EQ(Texts(range.Starts()), c.starts);
    EXPECT_EQ(range.InitialStart(), 0);
    for (size_t k = 0; k < range.Starts().size(); ++k) EXPECT_EQ(range.Starts()[k].value, k * kAudioStep);
  }
}

TEST(AudioRange, CurrentPositionIsOfferedBetweenTheMarks) {
  // 6000000 bytes: marks at 5, 10, 15 and 20 minutes.
  struct Case {
    uint32_t copyStart;
    uint32_t reading;  // scaled
    double factor;
    int after;         // the start entry it follows; -1: not offered
    uint32_t value;
  } cases[] = {
      {0, 1300000, 1.0, 1, 1300000},
      {1200000, 100000, 1.0, 1, 1300000},   // a copy that starts at 5 minutes
      {0, 1000000, 1.5, 1, 1500000},        // read at 1.5 times the speed
      {0, 3600000, 1.0, 3, 3600000},        // on the second-last mark itself
      {0, 3600001, 1.0, -1, 0},             // beyond the second-last mark
      {0, 500000, 1.0, -1, 0},              // inside the first five minutes
      {0, 2400000, 1.0, 2, 2400000},        // exactly on a mark: offered after it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.copyStart) + "+" + std::to_string(c.reading));
    AudioRange range("book.aa", kPlenty, c.factor, Record(6000000, 500, c.copyStart, c.reading));
    List starts = Texts(range.Starts());
    if (c.after < 0) {
      EXPECT_EQ(starts, (List{"Beginning", "5 minutes", "10 minutes", "15 minutes", "20 minutes"}));
      EXPECT_EQ(range.InitialStart(), 0);
      continue;
    }
    ASSERT_EQ(starts.size(), 6u);
    EXPECT_EQ(starts[c.after + 1], "Current position");
    EXPECT_EQ(range.InitialStart(), c.after + 1);
    EXPECT_EQ(range.Starts()[c.after + 1].value, c.value);
  }
}

TEST(AudioRange, LengthsFollowTheStartAndTheSpace) {
  struct Case {
    uint32_t size;
    uint64_t free;
    int start;  // entry
    List lengths;
    uint32_t last;  // value of the last (selected) length
  } cases[] = {
      {3000000, kPlenty, 0, {"5 minutes", "10 minutes", "End"}, 3000000},
      {3000000, kPlenty, 1, {"5 minutes", "End"}, 1800000},
      {3000000, kPlenty, 2, {"End"}, 600000},
      // Room for ten minutes of a long book: no "End" from the beginning.
      {6000000, 2400000 + 524288, 0, {"5 minutes", "10 minutes"}, 2400000},
      {6000000, 2400000 + 524288, 4, {"5 minutes", "End"}, 1200000},
      {6000000, kPlenty, -1, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " from entry " + std::to_string(c.start));
    AudioRange range("book.aa", c.free, 1.0, Record(c.size, 1));
    auto lengths = range.LengthsFor(c.start);
    EXPECT_EQ(Texts(lengths), c.lengths);
    if (!lengths.empty()) {
      EXPECT_EQ(lengths.back().value, c.last);
    }
  }
}

TEST(AudioRange, OkGivesStartAndLength) {
  struct Case {
    int start, length;
    uint32_t wantStart;
    int64_t wantLength;
  } cases[] = {
      {0, 2, 0, -1},              // "Beginning" and "End": the whole file
      {1, 1, 1200000, 1800000},   // 5 minutes and "End": the bytes that remain
      {0, 0, 0, 1200000},
      {-1, -1, 0, 1200000},       // nothing selected: the first entries
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "," + std::to_string(c.length));
    AudioRange range("book.aa", kPlenty, 1.0, Record(3000000, 1));
    ASSERT_TRUE(range.Accept(c.start, c.length));
    EXPECT_EQ(range.start, c.wantStart);
    EXPECT_EQ(range.length, c.wantLength);
  }
}

TEST(AudioRange, StatusShowsTheSizeAfterTheSpeedChange) {
  AudioRange fast("book.aa", kPlenty, 1.5, Record(3000000, 1));
  // 1200000 bytes, five minutes of the source, take 800000 (781.25 KB) and 3 min 20 s.
  EXPECT_EQ(fast.StatusText(0, 0), "781.2 KB selected, about 3 minutes of listening");
  AudioRange normal("book.aa", kPlenty, 1.0, Record(3000000, 1));
  EXPECT_EQ(normal.StatusText(0, 2), "2.9 MB selected, about 13 minutes of listening");  // to the end: 12.5 minutes
  EXPECT_EQ(normal.StatusText(0, 3), "");
  EXPECT_EQ(normal.StatusText(0, -1), "");
}

TEST(AudioRange, SpaceForOneStep) {
  struct Case {
    uint64_t free;
    double factor;
    bool opens;
  } cases[] = {
      {1724288, 1.0, true},
      {1724287, 1.0, false},
      {800000 + 524288, 1.5, true},
      {800000 + 524287, 1.5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    core::ScriptedPrompter prompter;
    AudioRange range("book.aa", c.free, c.factor, Record(9000000, 1));
    EXPECT_EQ(range.CheckSpace(prompter), c.opens);
    EXPECT_EQ(prompter.Texts().size(), c.opens ? 0u : 1u);
  }
}

TEST(AudioRange, NoLengthToSendIsNoRange) {
  // At 1.7 times the speed one step of the card holds 1199999 bytes of the source: no full step.
  AudioRange range("book.aa", 705882 + 524288, 1.7, Record(5000000, 1));
  EXPECT_TRUE(range.LengthsFor(0).empty());
  EXPECT_EQ(range.StatusText(0, 0), "");
  EXPECT_FALSE(range.Accept(0, 0));
}

// ChooseAudioRange with a device and a dialog played by the test.
class FakeHost : public books::AudioRangeHost {
 public:
  bool recordReadable = true;
  DvAttributesEx record{};
  uint64_t free = kPlenty;
  std::function<bool(AudioRange&)> dialog = [](AudioRange&) { return false; };
  int dialogs = 0;
  uint64_t maximumSeen = 0;

  bool ReadRecord(const std::string&, DvAttributesEx& r) override {
    r = record;
    r.sourceSize = 77;  // whatever is there, the caller's size counts
    return recordReadable;
  }
  bool FreeSpace(uint64_t& bytes) override {
    bytes = free;
    return true;
  }
  bool ShowDialog(AudioRange& range) override {
    ++dialogs;
    maximumSeen = range.MaximumLength();
    return dialog(range);
  }
  void ShowMessage(const std::string& text) override { told.push_back(text); }
  std::vector<std::string> told;  // through the window's quiet-aware messages
};

class ChooseAudioRangeTest : public testing::Test {
 protected:
  bool Choose(const std::string& source) {
    return books::ChooseAudioRange(source, "\\Books\\book.aa", 1.0, host_, prompter_, start_, length_);
  }
  std::string Source(size_t size) { return temp_.Write("book.aa", std::string(size, 'a')); }

  testing_support::TempDir temp_;
  FakeHost host_;
  core::ScriptedPrompter prompter_;
  uint32_t start_ = 99;
  int64_t length_ = 99;
};

TEST_F(ChooseAudioRangeTest, AFileThatFitsGoesWholeWithoutAsking) {
  EXPECT_TRUE(Choose(Source(3000000)));
  EXPECT_EQ(host_.dialogs, 0);
  EXPECT_EQ(start_, 0u);
  EXPECT_EQ(length_, -1);
}

TEST_F(ChooseAudioRangeTest, AnEmptyFileGoesWhole) {
  host_.free = 0;
  EXPECT_TRUE(Choose(Source(0)));
  EXPECT_EQ(host_.dialogs, 0);
  EXPECT_EQ(length_, -1);
  EXPECT_TRUE(prompter_.Texts().empty());
}

TEST_F(ChooseAudioRangeTest, ABookOnTheDeviceAsksAndCountsItsSpace) {
  host_.record.size = 2000000;
  host_.free = 1000000;  // with the copy it replaces: 3000000
  host_.dialog = [](AudioRange& range) { return range.Accept(1, 0); };
  EXPECT_TRUE(Choose(Source(3000000)));
  EXPECT_EQ(host_.dialogs, 1);
  EXPECT_EQ(host_.maximumSeen, 3000000u - 524288u);
  EXPECT_EQ(start_, kAudioStep);
  EXPECT_EQ(length_, kAudioStep);
}

TEST_F(ChooseAudioRangeTest, CancelSkipsTheFile) {
  host_.free = 2000000;
  EXPECT_FALSE(Choose(Source(3000000)));
  EXPECT_EQ(host_.dialogs, 1);
  EXPECT_EQ(start_, 99u);
}

TEST_F(ChooseAudioRangeTest, FailuresSkipTheFileWithAMessage) {
  EXPECT_FALSE(Choose(temp_ / "missing.aa"));
  EXPECT_EQ(host_.told, List{"Error getting source file size."}) << "the window's message, silent in /q";
  EXPECT_TRUE(prompter_.Texts().empty()) << "not a box of its own";
  prompter_.Clear();
  host_.free = 1000;
  host_.recordReadable = false;
  host_.record.size = 5000000;  // unreadable: counts as no copy
  EXPECT_FALSE(Choose(Source(3000000)));
  EXPECT_EQ(prompter_.Texts().size(), 1u);
  EXPECT_EQ(host_.dialogs, 0);
}

}  // namespace
