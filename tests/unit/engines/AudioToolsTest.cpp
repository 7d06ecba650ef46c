// Re-timing, pause shortening and MP3 encoding for the device library.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "EngineTestAudio.h"
#include "components/audiotools/AudioDecoder.h"
#include "components/audiotools/AudioRetime.h"
#include "components/audiotools/PauseCompressor.h"
#include "support/TempDir.h"

using audiotools::AudioResult;
using audiotools::RetimeOptions;
using engine_tests::Measure;
using engine_tests::WriteSignal;
using testing_support::TempDir;

namespace {

TEST(AudioRetimeTest, TenSecondsOfSpeechAtOnePointFiveTakeTwoThirds) {
  TempDir dir;
  std::string speech = dir / "speech.wav";
  ASSERT_TRUE(engine_tests::MakeSpeech(speech, 10.0));
  // The expected result is worked out from the constant 10.0, so the source has to have that
  // length before the comparison means anything.
  ASSERT_NEAR(Measure(speech).seconds, 10.0, 0.001);
  std::string out = dir / "speech.mp3";
  RetimeOptions options;
  options.scale = 1.5;
  ASSERT_EQ(audiotools::RetimeToMp3(speech, out, options), AudioResult::Ok);
  auto facts = Measure(out);
  ASSERT_TRUE(facts.readable);
  EXPECT_NEAR(facts.seconds, 10.0 / 1.5, 10.0 / 1.5 * 0.05);
  // A silent file of the right length would pass the check above; the level shows that sound came
  // through.
  EXPECT_GT(facts.rms, 0.02);
}

// Plain resampling to double speed would also halve 4 s to 2 s, but would raise 440 Hz to 880 Hz.
// The pitch margin of 3 percent is about 13 Hz, so the two ways are told apart.
TEST(AudioRetimeTest, FasterSpeechKeepsItsPitch) {
  TempDir dir;
  std::string tone = dir / "tone.wav";
  ASSERT_TRUE(WriteSignal(tone, {{440, 4.0}}, 44100, 2));
  std::string out = dir / "tone.mp3";
  RetimeOptions options;
  options.scale = 2.0;
  ASSERT_EQ(audiotools::RetimeToMp3(tone, out, options), AudioResult::Ok);
  auto facts = Measure(out);
  EXPECT_EQ(facts.channels, 2);
  EXPECT_NEAR(facts.seconds, 2.0, 0.1);
  EXPECT_NEAR(facts.pitchHz, 440, 440 * 0.03);
}

TEST(AudioRetimeTest, PlainWavIsEncodedToMp3OfTheSameLength) {
  TempDir dir;
  struct Case { double seconds; int rate; int channels; };
  // The rate is part of the output name, which gives each case a fresh target; in.wav is written
  // over from case to case.
  for (const Case& c : {Case{2.0, 22050, 1}, Case{3.0, 44100, 2}, Case{1.0, 16000, 1}}) {
    SCOPED_TRACE(c.rate);
    std::string wav = dir / "in.wav";
    std::string mp3 = dir / ("out" + std::to_string(c.rate) + ".mp3");
    ASSERT_TRUE(WriteSignal(wav, {{500, c.seconds}}, c.rate, c.channels));
    ASSERT_EQ(audiotools::EncodeToMp3(wav, mp3), AudioResult::Ok);
    auto facts = Measure(mp3);
    EXPECT_EQ(facts.channels, c.channels);
    // One percent is 10 ms for the 1 s case. An MP3 frame at 16000 Hz holds 576 samples, or 36 ms,
    // so a single frame of encoder padding counted as audio would already fail here.
    EXPECT_NEAR(facts.seconds, c.seconds, c.seconds * 0.01);
    EXPECT_NEAR(facts.pitchHz, 500, 500 * 0.02);
  }
}

TEST(AudioRetimeTest, PausesInTheRecordingAreShortened) {
  TempDir dir;
  std::string wav = dir / "pauses.wav";
  // 1 s tone, 2 s pause, 1 s tone, 0.2 s pause, 1 s tone: 5.2 s.
  ASSERT_TRUE(WriteSignal(wav, {{300, 1}, {0, 2}, {300, 1}, {0, 0.2}, {300, 1}}, 22050, 1));
  std::string out = dir / "pauses.mp3";
  RetimeOptions options;
  // The speed stays at its default here, so the change in length comes from the pauses alone. The
  // 2 s pause exceeds 250 ms and is halved to 1 s, the 0.2 s pause is below it: 1 + 1 + 1 + 0.2 +
  // 1 = 4.2 s.
  options.compressPauses = true;
  options.minPauseMs = 250;
  options.compressPausePercent = 50;
  ASSERT_EQ(audiotools::RetimeToMp3(wav, out, options), AudioResult::Ok);
  // Only the long pause loses half: 4.2 s.
  EXPECT_NEAR(Measure(out).seconds, 4.2, 0.05);

  // Both together: 4.2 s at speed 1.4 gives 3 s.
  options.scale = 1.4;
  // Removing the first result lets the second run create its target anew, and makes sure that the
  // length measured below belongs to the second run.
  std::filesystem::remove(out);
  ASSERT_EQ(audiotools::RetimeToMp3(wav, out, options), AudioResult::Ok);
  EXPECT_NEAR(Measure(out).seconds, 3.0, 0.15);
}

TEST(AudioRetimeTest, FailuresLeaveNoFileBehind) {
  TempDir dir;
  std::string wav = dir / "in.wav";
  ASSERT_TRUE(WriteSignal(wav, {{440, 3.0}}, 44100, 1));
  std::string out = dir / "out.mp3";
  RetimeOptions options;

  // The failing calls that name `out` share this one target, so the single existence check after
  // them covers the lot.
  EXPECT_EQ(audiotools::RetimeToMp3(dir / "missing.wav", out, options), AudioResult::CannotRead);
  EXPECT_EQ(audiotools::RetimeToMp3(dir.Write("text.wav", "no audio"), out, options), AudioResult::CannotRead);
  EXPECT_EQ(audiotools::EncodeToMp3(wav, dir / "no-folder/out.mp3"), AudioResult::CannotWrite);
  // These lie on both sides of the accepted range; 1.4, 1.5 and 2.0 are accepted by the tests
  // above.
  for (double scale : {0.0, 0.4, 4.5}) {
    options.scale = scale;
    EXPECT_EQ(audiotools::RetimeToMp3(wav, out, options), AudioResult::BadArgument) << scale;
  }
  // The loop leaves the scale at 4.5. Without this reset the next call would be refused for its
  // scale, and the percentage of 101 would go untested.
  options = {};
  options.compressPausePercent = 101;
  EXPECT_EQ(audiotools::RetimeToMp3(wav, out, options), AudioResult::BadArgument);
  EXPECT_FALSE(std::filesystem::exists(out));
  // Writing over the source would lose it.
  EXPECT_EQ(audiotools::EncodeToMp3(wav, wav), AudioResult::BadArgument);
  // The refusal has to come before the target is opened for writing, so the source must still have
  // its full 3 s.
  EXPECT_NEAR(Measure(wav).seconds, 3.0, 0.001);

  // A cancel from the progress callback stops the work and removes the file.
  int calls = 0;
  // Returning true lets the work go on and false cancels it, so the first call continues and the
  // second one stops. The total is given in frames: 3 s at 44100 Hz are 132300.
  auto cancelSecond = [&](uint64_t done, uint64_t total) {
    EXPECT_LE(done, total);
    EXPECT_EQ(total, 3u * 44100);
    return ++calls < 2;
  };
  EXPECT_EQ(audiotools::EncodeToMp3(wav, out, 0, cancelSecond), AudioResult::Cancelled);
  // Exactly two calls also means that the callback isn't asked again once it has returned false.
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_STREQ(audiotools::AudioResultText(AudioResult::Cancelled), "cancelled");
}

TEST(AudioRetimeTest, TargetIsCreatedAnewAndNeverThroughALink) {
  TempDir dir;
  std::string wav = dir / "in.wav";
  ASSERT_TRUE(WriteSignal(wav, {{440, 1.0}}, 22050, 1));
  const std::string victim = dir.Write("victim.txt", "keep me");
  const std::string existing = dir.Write("existing.mp3", "mine");
  const std::string link = dir / "link.mp3";
  // The link points to a file that exists, so an encoder that followed it would replace the text
  // of victim.txt.
  std::filesystem::create_symlink(victim, link);
  for (const std::string& target : {link, existing}) {
    EXPECT_EQ(audiotools::EncodeToMp3(wav, target), AudioResult::CannotWrite) << target;
  }
  // The error code alone wouldn't show whether a file was emptied before the call failed, so the
  // contents are compared too.
  EXPECT_EQ(TempDir::Read(victim), "keep me");
  EXPECT_EQ(TempDir::Read(existing), "mine");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// Re-timed speech is written at the bit rate of its source, never above it,
// so a faster copy is smaller than its source by the speed.
TEST(AudioRetimeTest, RetimedMp3KeepsTheSourcesBitRate) {
  TempDir dir;
  std::string wav = dir / "speech.wav";
  ASSERT_TRUE(engine_tests::MakeSpeech(wav, 8.0));
  struct Case {
    const char* what;
    std::vector<std::string> lame;  // how the source is encoded
    int sourceKbps;
  };
  // The last number has to match the -b argument of its case. It also goes into the file names, so
  // two cases with the same rate would collide.
  const std::vector<Case> cases = {
      {"the reader's 48 kbit/s, 24 kHz mono", {"-b", "48", "--resample", "24", "-m", "m"}, 48},
      {"32 kbit/s, 22.05 kHz mono", {"-b", "32", "--resample", "22.05", "-m", "m"}, 32},
      {"96 kbit/s, 44.1 kHz mono", {"-b", "96", "--resample", "44.1", "-m", "m"}, 96},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string source = dir / ("source" + std::to_string(c.sourceKbps) + ".mp3");
    std::vector<std::string> argv = {"lame", "--quiet"};
    argv.insert(argv.end(), c.lame.begin(), c.lame.end());
    argv.insert(argv.end(), {wav, source});
    ASSERT_TRUE(engine_tests::Run(argv));
    auto in = audiotools::AudioDecoder::Open(source);
    ASSERT_TRUE(in);
    // Confirms that the source really has the intended bit rate; otherwise the comparison with the
    // re-timed copy would prove nothing.
    ASSERT_EQ(in->BitrateKbps(), c.sourceKbps);

    const std::string out = dir / ("fast" + std::to_string(c.sourceKbps) + ".mp3");
    RetimeOptions options;
    options.scale = 1.5;
    ASSERT_EQ(audiotools::RetimeToMp3(source, out, options), AudioResult::Ok);
    auto made = audiotools::AudioDecoder::Open(out);
    ASSERT_TRUE(made);
    EXPECT_LE(made->BitrateKbps(), c.sourceKbps);
    const double ratio = static_cast<double>(std::filesystem::file_size(out)) /
                         static_cast<double>(std::filesystem::file_size(source));
    // The limit is 0.667 * 1.1 = 0.733 of the source size, which leaves 10 percent for tags and
    // padding. A copy written at twice the bit rate would come to about 1.33.
    EXPECT_LT(ratio, 1.0 / 1.5 * 1.1);
  }
}

TEST(AudioRetimeTest, OptionsComeFromTheStoredSettingsUnits) {
  struct Case { bool tsm; uint32_t scale; bool pauses; uint32_t percent; uint32_t minMs; double speed; int pct; };
  // The stored scale counts in 1/100000 (150000 is 1.5) and the percentage in 1/1000 (37000 is
  // 37). With the first flag off the speed is 1.0 whatever scale is stored, while the percentage
  // is converted even when pauses are off. The last case would give 999 percent and is held at
  // 100.
  const Case cases[] = {
      {true, 150000, true, 50000, 250, 1.5, 50},
      {false, 150000, false, 37000, 2000, 1.0, 37},
      {true, 300000, true, 100000, 50, 3.0, 100},
      {true, 100100, true, 999999, 250, 1.001, 100},
  };
  for (const Case& c : cases) {
    RetimeOptions o = audiotools::RetimeOptionsFromSettings(c.tsm, c.scale, c.pauses, c.percent, c.minMs);
    EXPECT_DOUBLE_EQ(o.scale, c.speed);
    EXPECT_EQ(o.compressPauses, c.pauses);
    EXPECT_EQ(o.compressPausePercent, c.pct);
    EXPECT_EQ(o.minPauseMs, static_cast<int>(c.minMs));
  }
}

// The pause shortener at sample level: exact lengths.
TEST(PauseCompressorTest, ShortensOnlyPausesLongerThanTheMinimum) {
  const int rate = 8000;
  struct Case { double pauseSeconds; int minMs; int percent; double keptSeconds; };
  const Case cases[] = {
      {2.0, 250, 50, 1.0},
      {0.2, 250, 50, 0.2},    // shorter than the minimum: kept
      {0.25, 250, 50, 0.25},  // exactly the minimum: kept
      {1.0, 250, 100, 0.0},   // 100 percent: the pause goes
      {1.0, 250, 0, 1.0},
      {70.0, 250, 50, 35.0},  // longer than what is held in memory
      {70.0, 250, 10, 63.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pauseSeconds);
    audiotools::PauseCompressor compressor(rate, 1, c.minMs, c.percent);
    std::vector<float> in;
    // The tone crosses zero about every ten samples, far less than the 2000 samples that 250 ms
    // take at this rate, so its own quiet moments don't count as pauses.
    for (int i = 0; i < rate; ++i) in.push_back(0.5f * std::sin(i * 0.3f));
    const size_t soundLength = in.size();
    in.resize(in.size() + static_cast<size_t>(c.pauseSeconds * rate), 0.0f);
    for (int i = 0; i < rate; ++i) in.push_back(0.5f * std::sin(i * 0.3f));
    std::vector<float> out;
    // Fed in odd-sized blocks, as a decoder delivers them.
    for (size_t at = 0; at < in.size(); at += 777) {
      compressor.Process(in.data() + at, std::min<size_t>(777, in.size() - at), out);
    }
    // The input ends with the last block, so whatever the compressor still holds has to be handed
    // over here before the output is measured.
    compressor.Finish(out);
    // The tones before and after are 8000 samples each; what remains of the output is the pause
    // that was kept. For 2 s at 50 percent that is 24000 - 16000 = 8000 samples, or 1 s.
    const double kept = static_cast<double>(out.size() - 2 * soundLength) / rate;
    // The margin of 0.011 s is 88 samples at 8000 Hz.
    EXPECT_NEAR(kept, c.keptSeconds, 0.011);
    // The sound after the pause arrives whole.
    ASSERT_GE(out.size(), soundLength);
    // Counted from the end, because the start of the second tone moves with the length cut from
    // the pause. Sample 100 of the tone is about -0.49, so silence in its place would be noticed.
    EXPECT_FLOAT_EQ(out[out.size() - soundLength + 100], in[in.size() - soundLength + 100]);
  }
}

// A VBR MP3 without a length tag: mpg123 can only estimate its length from the
// first frame, so the length is counted, and seeks reach all of the audio.
TEST(AudioDecoderTest, CountedLengthOfAnUntaggedVbrMp3) {
  TempDir dir;
  std::string wav = dir / "tone.wav";
  std::string mp3 = dir / "tone.mp3";
  ASSERT_TRUE(WriteSignal(wav, {{440, 1.5}, {0, 0.3}}, 22050, 2));
  // -V 7 makes the bit rate variable and -t leaves out the tag that would hold the length.
  ASSERT_TRUE(engine_tests::Run({"lame", "--quiet", "-V", "7", "-t", wav, mp3}));

  auto decoder = audiotools::AudioDecoder::Open(mp3);
  ASSERT_TRUE(decoder);
  // Read counts frames, not samples, so 1024 stereo frames need 2048 floats.
  std::vector<float> block(1024 * 2);
  // Moves the position off zero, so that a count which merely rewound to the start would be
  // noticed.
  ASSERT_EQ(decoder->Read(block.data(), 100), 100u);
  const int64_t counted = decoder->ExactLengthFrames();
  EXPECT_EQ(decoder->Position(), 100) << "counting keeps the position";
  EXPECT_EQ(decoder->LengthFrames(), counted);
  // Starts at 100 for the frames read before counting. The loop then decodes the rest, which
  // checks the count against the real audio and also shows that reading goes on from the kept
  // position.
  int64_t decoded = 100;
  while (size_t got = decoder->Read(block.data(), 1024)) decoded += static_cast<int64_t>(got);
  EXPECT_EQ(counted, decoded);

  // A place well past where the first frame's estimate ends.
  const int64_t late = decoded - 2000;
  ASSERT_TRUE(decoder->Seek(late));
  EXPECT_EQ(decoder->Position(), late);
  EXPECT_EQ(decoder->Read(block.data(), 1024), 1024u);
}

}  // namespace
