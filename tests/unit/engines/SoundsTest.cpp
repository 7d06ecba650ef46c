// The program's sounds in the staged Sounds folder.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "EngineTestAudio.h"
#include "support/TempDir.h"

using engine_tests::Measure;

namespace {

// Names go into the path with their case kept, so C5 and c5 ask for two different files.
std::string SoundPath(const std::string& name) {
  return std::string(QUILLET_STAGE_DIR) + "/Sounds/" + name + ".wav";
}

TEST(SoundsTest, EverySoundIsThereShortAudibleAndNotLoud) {
  std::set<std::string> contents;
  for (const char* name : {"C5", "D5", "E5", "F5", "G5", "A5", "B5", "C6", "tube", "sus4", "Safe", "Connected",
                           "Disconnected", "idle", "c5"}) {
    SCOPED_TRACE(name);
    auto facts = Measure(SoundPath(name));
    ASSERT_TRUE(facts.readable);
    EXPECT_EQ(facts.channels, 1);
    EXPECT_GT(facts.seconds, 0.05);
    EXPECT_LE(facts.seconds, 1.0);
    EXPECT_GT(facts.rms, 0.03) << "too quiet to hear";
    EXPECT_LE(facts.peak, 0.4) << "too loud";
    // The set keeps whole file contents, so a byte-for-byte copy adds nothing. If C5.wav and
    // c5.wav were one file, 14 entries would remain instead of 15.
    contents.insert(testing_support::TempDir::Read(SoundPath(name)));
  }
  EXPECT_EQ(contents.size(), 15u) << "two sounds are the same";
}

TEST(SoundsTest, ProgressTonesRiseThroughTheScale) {
  const std::map<std::string, double> notes = {{"C5", 523.25}, {"D5", 587.33}, {"E5", 659.26}, {"F5", 698.46},
                                               {"G5", 783.99}, {"A5", 880.00}, {"B5", 987.77}, {"C6", 1046.50}};
  double previous = 0;
  for (const char* name : {"C5", "D5", "E5", "F5", "G5", "A5", "B5", "C6"}) {
    SCOPED_TRACE(name);
    double pitch = Measure(SoundPath(name)).pitchHz;
    // Four percent allows C5 about 502 to 544 Hz. The ranges of E5 (up to 685.6) and F5 (from
    // 670.5) overlap, so the check against the previous pitch is still needed to prove the order.
    EXPECT_NEAR(pitch, notes.at(name), notes.at(name) * 0.04);
    EXPECT_GT(pitch, previous);
    previous = pitch;
  }
}

TEST(SoundsTest, WaitingTickIsShorterThanTheProgressToneOfTheSameName) {
  // c5.wav ticks every few seconds while the reader works; C5.wav is the
  // first progress tone. Both exist side by side.
  auto tick = Measure(SoundPath("c5"));
  auto tone = Measure(SoundPath("C5"));
  // A tone of 0.5 seconds, for example, needs a tick under 0.3.
  EXPECT_LT(tick.seconds, tone.seconds * 0.6);
}

}  // namespace
