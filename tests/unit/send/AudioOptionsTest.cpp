/*
 * Checks the audio options in both directions, from stored numbers to dialog texts and back, and
 * then the keys that change the speed during playback. Stored speeds are the factor times 100000
 * and stored pause percentages are times 1000, while the minimum pause is in plain milliseconds.
 * Most tests run a table of cases through one call, with the case's inputs or its description
 * added to many of the failure messages.
 */
#include "send/AudioOptions.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using send::AcceptAudioOptions;
using send::AudioOptionField;
using send::AudioOptionTexts;
using send::AudioOptionValues;
using send::OpeningTexts;

// Both boxes are checked unless a case says otherwise, so most cases give just the three texts, in
// the order speed, percent, minimum pause.
AudioOptionTexts Texts(std::string speed, std::string percent, std::string minPause, bool time = true,
                       bool pauses = true) {
  AudioOptionTexts t;
  t.compressTime = time;
  t.speed = std::move(speed);
  t.compressPauses = pauses;
  t.percent = std::move(percent);
  t.minPause = std::move(minPause);
  return t;
}

// The speed text carries no trailing zeros: 150500 opens as "1.505" and 300000 as "3". The
// percentage is cut to a whole number, so 50999 opens as "50".
TEST(AudioOptionsTest, OpensWithTheStoredValuesInTheDialogsUnits) {
  struct Case {
    AudioOptionValues stored;
    std::string speed, percent, minPause;
    bool time, pauses;
  };
  // The stored values are listed as time flag, speed scale, pause flag, pause percent and minimum
  // pause.
  const Case cases[] = {
      {{}, "1.5", "50", "250", false, false},  // the defaults
      {{1, 150500, 1, 50999, 400}, "1.505", "50", "400", true, true},
      {{1, 300000, 0, 1000, 50}, "3", "1", "50", true, false},
      {{1, 100100, 0, 100000, 2000}, "1.001", "100", "2000", true, false},
      {{2, 110000, 2, 37000, 250}, "1.1", "37", "250", false, false},  // only 1 checks a box
  };
  for (const Case& c : cases) {
    AudioOptionTexts t = OpeningTexts(c.stored);
    EXPECT_EQ(t.speed, c.speed) << c.stored.TSMScale;
    EXPECT_EQ(t.percent, c.percent) << c.stored.CompressPausePercent;
    EXPECT_EQ(t.minPause, c.minPause);
    EXPECT_EQ(t.compressTime, c.time);
    EXPECT_EQ(t.compressPauses, c.pauses);
    // An edit field is enabled exactly when its own box is checked, so the expected box state
    // serves for both checks.
    EXPECT_EQ(send::SpeedEnabled(t), c.time);
    EXPECT_EQ(send::PauseEditsEnabled(t), c.pauses);
  }
}

// The reverse of the opening conversion. "1.234569" would be 123456.9 and is cut to 123456. The
// last case shows that blanks around a number are accepted, and that cleared boxes store 0 while
// their numbers are stored all the same.
TEST(AudioOptionsTest, AcceptedValuesAreStoredInTheirUnits) {
  struct Case {
    AudioOptionTexts texts;
    AudioOptionValues stored;
  };
  const Case cases[] = {
      {Texts("1.1", "37", "250"), {1, 110000, 1, 37000, 250}},
      {Texts("3.0", "100", "2000"), {1, 300000, 1, 100000, 2000}},
      {Texts("1.15", "1", "50"), {1, 115000, 1, 1000, 50}},       // not 114999 through the binary fraction
      {Texts("1.234569", "50", "300"), {1, 123456, 1, 50000, 300}},  // truncated
      {Texts(" 2.5 ", " 20 ", "100", false, false), {0, 250000, 0, 20000, 100}},
  };
  for (const Case& c : cases) {
    AudioOptionValues v;
    // The result is reported twice: the check names the field at fault, None when accepted, and v
    // receives the values.
    send::AudioOptionCheck check = AcceptAudioOptions(c.texts, v);
    EXPECT_EQ(check.field, AudioOptionField::None) << check.message;
    EXPECT_EQ(v.TSM, c.stored.TSM);
    EXPECT_EQ(v.TSMScale, c.stored.TSMScale) << c.texts.speed;
    EXPECT_EQ(v.CompressPauses, c.stored.CompressPauses);
    EXPECT_EQ(v.CompressPausePercent, c.stored.CompressPausePercent);
    EXPECT_EQ(v.MinPauseMS, c.stored.MinPauseMS);
  }
}

// Fields are checked in the order minimum pause, percent, speed, and the first bad one is
// reported. The texts "9", "0", "49" are wrong in all three fields but name the pause; with "50"
// as the pause, the percent is named instead.
TEST(AudioOptionsTest, RefusesInTheDialogsOrderEvenDisabledFieldsAndKeepsTheValues) {
  struct Case {
    const char* what;
    AudioOptionTexts texts;
    AudioOptionField field;
    std::string message;
  };
  const Case cases[] = {
      {"pause below range", Texts("9", "0", "49"), AudioOptionField::MinPause,
       "Please enter an integer between 50 and 2000."},
      {"pause above range", Texts("1.5", "50", "2001"), AudioOptionField::MinPause,
       "Please enter an integer between 50 and 2000."},
      {"pause not a number", Texts("1.5", "50", "abc"), AudioOptionField::MinPause, "Please enter an integer."},
      {"percent next", Texts("9", "0", "50"), AudioOptionField::Percent, "Please enter an integer between 1 and 100."},
      {"percent empty", Texts("1.5", "", "50"), AudioOptionField::Percent, "Please enter an integer."},
      {"percent with a fraction", Texts("1.5", "5.5", "50"), AudioOptionField::Percent, "Please enter an integer."},
      {"speed last", Texts("1.09", "50", "250"), AudioOptionField::Speed, "Please enter a number between 1.1 and 3.0."},
      {"speed above", Texts("3.01", "50", "250"), AudioOptionField::Speed,
       "Please enter a number between 1.1 and 3.0."},
      {"speed not a number", Texts("fast", "50", "250"), AudioOptionField::Speed, "Please enter a number."},
      {"speed infinite", Texts("inf", "50", "250"), AudioOptionField::Speed, "Please enter a number."},
      {"disabled pause edits are still checked", Texts("1.5", "50", "10", true, false), AudioOptionField::MinPause,
       "Please enter an integer between 50 and 2000."},
      {"a disabled speed is still checked", Texts("5", "50", "250", false, true), AudioOptionField::Speed,
       "Please enter a number between 1.1 and 3.0."},
  };
  for (const Case& c : cases) {
    // The starting values differ from what the cases would store, so a partial store shows up. In
    // "speed last" the pause 250 and percent 50 are valid, yet 999 and 7000 must remain because
    // the speed is refused.
    AudioOptionValues v{1, 123000, 1, 7000, 999};
    send::AudioOptionCheck check = AcceptAudioOptions(c.texts, v);
    EXPECT_EQ(check.field, c.field) << c.what;
    EXPECT_EQ(check.message, c.message) << c.what;
    EXPECT_EQ(v.TSMScale, 123000) << c.what << ": nothing stored";
    EXPECT_EQ(v.MinPauseMS, 999) << c.what;
    EXPECT_EQ(v.CompressPausePercent, 7000) << c.what;
  }
}

// Clearing a box turns the feature off without losing its numbers. ASSERT stops the test on a
// refusal, since the stored values would then say nothing.
TEST(AudioOptionsTest, DisabledPauseValuesAreStoredOnOk) {
  AudioOptionValues v;
  ASSERT_EQ(AcceptAudioOptions(Texts("1.2", "80", "700", false, false), v).field, AudioOptionField::None);
  EXPECT_EQ(v.CompressPauses, 0);
  EXPECT_EQ(v.CompressPausePercent, 80000);
  EXPECT_EQ(v.MinPauseMS, 700);
  EXPECT_EQ(v.TSMScale, 120000);
}

}  // namespace

namespace {

using send::SpeedKey;

// A step is 20000 on the scale. The reported rate is the scale divided by 1000, or -1 when there
// is no new rate to apply.
TEST(SpeedKeysTest, StepTheSpeedWithinItsLimitsAndBeepWhenRefused) {
  struct Case {
    const char* what;
    SpeedKey key;
    long tsm, scale, notSpokenWord;
    bool beep;
    long tsmAfter, scaleAfter;
    int rate;
  };
  // Stepping down from 120000 would give 100000, below 100100, so the speed turns off and the
  // scale keeps 120000. From 120100 the step lands exactly on 100100 and stays on. Ctrl+F3 differs
  // by writing 100100 to the scale as it turns off. Stepping up from 290000 would give 310000, so
  // it is refused and not shortened to 300000.
  const Case cases[] = {
      {"F3 from off starts at 120 whatever the scale", SpeedKey::Faster, 0, 250000, 0, false, 1, 120000, 120},
      {"F3 steps up", SpeedKey::Faster, 1, 140000, 0, false, 1, 160000, 160},
      {"F3 reaches 300", SpeedKey::Faster, 1, 280000, 0, false, 1, 300000, 300},
      {"F3 beyond 300 beeps", SpeedKey::Faster, 1, 290000, 0, true, 1, 290000, -1},
      {"Shift+F3 steps down", SpeedKey::Slower, 1, 160000, 0, false, 1, 140000, 140},
      {"Shift+F3 from 120 turns off at 100", SpeedKey::Slower, 1, 120000, 0, false, 0, 120000, 100},
      {"Shift+F3 from 110 turns off at the normal rate", SpeedKey::Slower, 1, 110000, 0, false, 0, 110000, 100},
      {"Shift+F3 to exactly 100100 stays on", SpeedKey::Slower, 1, 120100, 0, false, 1, 100100, 100},
      {"Shift+F3 while off beeps", SpeedKey::Slower, 0, 150000, 0, true, 0, 150000, -1},
      {"Ctrl+F3 turns off at 100100", SpeedKey::Normal, 1, 200000, 0, false, 0, 100100, 100},
      {"Ctrl+F3 while off does nothing", SpeedKey::Normal, 0, 200000, 0, false, 0, 200000, -1},
      {"music: F3 only beeps", SpeedKey::Faster, 0, 150000, 1, true, 0, 150000, -1},
      {"music: Shift+F3 only beeps", SpeedKey::Slower, 1, 150000, 1, true, 1, 150000, -1},
      {"music: Ctrl+F3 only beeps", SpeedKey::Normal, 1, 150000, 1, true, 1, 150000, -1},
  };
  for (const Case& c : cases) {
    // A refused key still returns the settings it was given, so the caller can take over TSM and
    // TSMScale in either case.
    send::SpeedChange change = send::ApplySpeedKey(c.key, c.tsm, c.scale, c.notSpokenWord);
    EXPECT_EQ(change.beep, c.beep) << c.what;
    EXPECT_EQ(change.TSM, c.tsmAfter) << c.what;
    EXPECT_EQ(change.TSMScale, c.scaleAfter) << c.what;
    EXPECT_EQ(change.rate, c.rate) << c.what;
  }
}

// Each result is fed into the next key press. Ten presses succeed and the eleventh beeps; the
// limit of 11 also ends the loop if no beep comes, and the extra rate then fails the comparison.
// The initial scale of 150000 has no effect because the speed is off.
TEST(SpeedKeysTest, F3FromOffClimbsTo300ThenBeeps) {
  long tsm = 0, scale = 150000;
  std::vector<int> rates;
  for (int i = 0; i < 11; ++i) {
    send::SpeedChange change = send::ApplySpeedKey(SpeedKey::Faster, tsm, scale, 0);
    if (change.beep) break;
    rates.push_back(change.rate);
    tsm = change.TSM;
    scale = change.TSMScale;
  }
  EXPECT_EQ(rates, (std::vector<int>{120, 140, 160, 180, 200, 220, 240, 260, 280, 300}));
}

// The rate is cut to a whole percent, so 150500 gives 150. With the speed off or with music it is
// 100, whatever the scale.
TEST(SpeedKeysTest, PlaybackRateFollowsTheSettings) {
  EXPECT_EQ(send::PlaybackRateFor(1, 150500, 0), 150);
  EXPECT_EQ(send::PlaybackRateFor(0, 150500, 0), 100);
  EXPECT_EQ(send::PlaybackRateFor(1, 150500, 1), 100) << "music plays at its own speed";
}

}  // namespace
