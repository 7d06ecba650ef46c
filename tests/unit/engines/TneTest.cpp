// The speech synthesiser through its loader, as the program uses it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>

#include "EngineTestAudio.h"
#include "device/TneLoader.h"
#include "platform/ProfileFile.h"
#include "support/TempDir.h"

using device::TneLoader;
using engine_tests::Measure;
using engine_tests::StagedCommonFolder;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

const char* kSentence = "The quick brown fox jumps over the lazy dog.";

class TneTest : public testing::Test {
 protected:
  // Only loads the library. Each test calls Startup itself, because some must first try calls on a
  // stopped engine or put a settings file in place.
  void SetUp() override {
    ASSERT_TRUE(tne.Load(StagedCommonFolder()));
  }
  void TearDown() override {
    // The result is ignored because a test may have shut the engine down already. Shutdown comes
    // before Unload, while the library's code is still there to run.
    tne.Shutdown();
    tne.Unload();
  }
  // Speaks the pieces into a new file and gives its length in seconds.
  double SpeakToFile(const std::string& name, const std::vector<std::string>& pieces) {
    // The checks here are EXPECT and not ASSERT, since a fatal assertion can only be used in a
    // function returning void. All pieces go into one output, so the length returned is that of
    // the pieces together.
    const std::string path = dir / name;
    EXPECT_EQ(tne.OpenOutput(path), TNE_OK);
    for (const auto& piece : pieces) EXPECT_EQ(tne.Speak(piece), TNE_OK);
    EXPECT_EQ(tne.CloseOutput(), TNE_OK);
    return Measure(path).seconds;
  }

  TempDir dir;
  // Must stay below dir, whose path its initialiser uses: members are built in the order declared.
  // It points the settings folder into the temporary directory, so each test begins without saved
  // settings and leaves the user's own alone.
  ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  TneLoader tne;
};

TEST_F(TneTest, SpeaksASentenceIntoAWavThatIsHeard) {
  ASSERT_EQ(tne.Startup(), TNE_OK);
  EXPECT_EQ(tne.AfterStartup(), TNE_OK);
  const std::string path = dir / "sentence.wav";
  ASSERT_EQ(tne.OpenOutput(path), TNE_OK);
  ASSERT_EQ(tne.Speak(kSentence), TNE_OK);
  ASSERT_EQ(tne.CloseOutput(), TNE_OK);

  auto facts = Measure(path);
  ASSERT_TRUE(facts.readable);
  EXPECT_EQ(facts.channels, 1);
  // Nine words at 175 words a minute take about three seconds.
  EXPECT_GT(facts.seconds, 1.5);
  // The limits are wide around the estimate (9 / 175 * 60 is about 3.1 seconds) so that pauses and
  // voice differences don't matter.
  EXPECT_LT(facts.seconds, 6.0);
  EXPECT_GT(facts.rms, 0.02) << "the recording is silent";
}

TEST_F(TneTest, RecordingGrowsWithTheText) {
  ASSERT_EQ(tne.Startup(), TNE_OK);
  const double once = SpeakToFile("once.wav", {kSentence});
  const double thrice = SpeakToFile("thrice.wav", {kSentence, kSentence, kSentence});
  // The ratio may lie between 2.6 and 3.4, which leaves room for pauses at the joins but not for a
  // lost or repeated sentence.
  EXPECT_NEAR(thrice / once, 3.0, 0.4);
  // Text arrives as UTF-8: accented words are spoken, not skipped.
  EXPECT_GT(SpeakToFile("utf8.wav", {"Café crème, naïve façade."}), 1.0);
  // Nothing to say leaves a valid, empty recording.
  EXPECT_EQ(SpeakToFile("empty.wav", {""}), 0.0);
}

TEST_F(TneTest, OperationsOutOfOrderFailAndChangeNothing) {
  const std::string first = dir / "first.wav";
  // Before start-up nothing works.
  EXPECT_EQ(tne.OpenOutput(first), TNE_ERROR_NOT_STARTED);
  EXPECT_EQ(tne.Speak(kSentence), TNE_ERROR_NOT_STARTED);
  EXPECT_FALSE(std::filesystem::exists(first));

  ASSERT_EQ(tne.Startup(), TNE_OK);
  EXPECT_EQ(tne.Startup(), TNE_OK) << "a second start-up is harmless";
  EXPECT_EQ(tne.Speak(kSentence), TNE_ERROR_NO_OUTPUT);
  EXPECT_EQ(tne.CloseOutput(), TNE_ERROR_NO_OUTPUT);
  // A failed open must not count as an open output, or the next OpenOutput below would be refused.
  EXPECT_EQ(tne.OpenOutput(dir / "missing-folder/x.wav"), TNE_ERROR_CANNOT_CREATE_OUTPUT);
  EXPECT_EQ(tne.Call(77), TNE_ERROR_UNKNOWN_OPERATION);

  ASSERT_EQ(tne.OpenOutput(first), TNE_OK);
  EXPECT_EQ(tne.OpenOutput(dir / "second.wav"), TNE_ERROR_OUTPUT_ALREADY_OPEN);
  // The refusal has to come before the file is created, so no empty second.wav is left behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "second.wav"));
  // The first output still takes the speech.
  EXPECT_EQ(tne.Speak(kSentence), TNE_OK);
  EXPECT_EQ(tne.CloseOutput(), TNE_OK);
  EXPECT_GT(Measure(first).seconds, 1.5);

  ASSERT_EQ(tne.Shutdown(), TNE_OK);
  EXPECT_EQ(tne.Shutdown(), TNE_ERROR_NOT_STARTED);
  EXPECT_EQ(tne.Speak(kSentence), TNE_ERROR_NOT_STARTED);
  // And it starts again after a shut-down.
  ASSERT_EQ(tne.Startup(), TNE_OK);
  EXPECT_GT(SpeakToFile("again.wav", {kSentence}), 1.5);
}

TEST_F(TneTest, ShutDownClosesAnOpenOutputIntoAValidFile) {
  ASSERT_EQ(tne.Startup(), TNE_OK);
  const std::string path = dir / "left-open.wav";
  ASSERT_EQ(tne.OpenOutput(path), TNE_OK);
  ASSERT_EQ(tne.Speak(kSentence), TNE_OK);
  ASSERT_EQ(tne.Shutdown(), TNE_OK);
  // The length can only be measured if the file is complete, so Shutdown has to finish the
  // recording without a CloseOutput call.
  EXPECT_GT(Measure(path).seconds, 1.5);
}

TEST_F(TneTest, SettingsAreKeptInTheSynthesisersOwnFile) {
  ASSERT_EQ(tne.Startup(), TNE_OK);
  TneSpeechSettings settings{};
  ASSERT_EQ(tne.ReadSettings(settings), TNE_OK);
  EXPECT_STREQ(settings.voice, TNE_VOICE_DEFAULT);
  EXPECT_EQ(settings.rate, TNE_RATE_DEFAULT);
  EXPECT_EQ(settings.pitch, TNE_PITCH_DEFAULT);
  const double normal = SpeakToFile("normal.wav", {kSentence});

  settings.rate = 350;
  settings.pitch = 70;
  ASSERT_EQ(tne.WriteSettings(settings), TNE_OK);
  platform::ProfileFile file(dir / "config/OVR/TNE/tne.ini");
  EXPECT_EQ(file.ReadText("Speech", "Rate"), "350");
  EXPECT_EQ(file.ReadText("Speech", "Pitch"), "70");
  EXPECT_EQ(file.ReadText("Speech", "Voice"), TNE_VOICE_DEFAULT);
  // The new rate applies to the next output without a restart. It only has to cut a quarter of the
  // length, as pauses need not shrink in step with the words.
  EXPECT_LT(SpeakToFile("fast.wav", {kSentence}), normal * 0.75) << "a faster rate gives shorter speech";

  // Refused changes leave the settings as they were.
  struct Case { const char* voice; int rate; int pitch; int32_t result; };
  // Each row spoils one field and keeps the others acceptable, so the result can only come from
  // that field. An empty voice is a bad argument, while a well-formed but uninstalled one has its
  // own code.
  const Case refused[] = {
      {"en-us", TNE_RATE_MIN - 1, 50, TNE_ERROR_BAD_ARGUMENT},
      {"en-us", TNE_RATE_MAX + 1, 50, TNE_ERROR_BAD_ARGUMENT},
      {"en-us", 200, 101, TNE_ERROR_BAD_ARGUMENT},
      {"", 200, 50, TNE_ERROR_BAD_ARGUMENT},
      {"no-such-voice-xx", 200, 50, TNE_ERROR_UNKNOWN_VOICE},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.voice);
    TneSpeechSettings wanted{};
    // Copying one byte less than the array holds leaves the last zero from the initialiser, so the
    // name is always terminated.
    std::strncpy(wanted.voice, c.voice, sizeof wanted.voice - 1);
    wanted.rate = c.rate;
    wanted.pitch = c.pitch;
    EXPECT_EQ(tne.WriteSettings(wanted), c.result);
    TneSpeechSettings now{};
    ASSERT_EQ(tne.ReadSettings(now), TNE_OK);
    // The rows ask for other values than the 350 and 70 saved above, so a partly applied change
    // would show here or in the file.
    EXPECT_EQ(now.rate, 350);
    EXPECT_EQ(now.pitch, 70);
    EXPECT_EQ(file.ReadText("Speech", "Rate"), "350");
  }

  // A new start reads the file.
  ASSERT_EQ(tne.Shutdown(), TNE_OK);
  ASSERT_EQ(tne.Startup(), TNE_OK);
  TneSpeechSettings reread{};
  ASSERT_EQ(tne.ReadSettings(reread), TNE_OK);
  EXPECT_EQ(reread.rate, 350);
  EXPECT_EQ(reread.pitch, 70);
}

TEST_F(TneTest, ABrokenSettingsFileFallsBackToTheDefaults) {
  // Written before Startup, which reads it. Each value is bad in its own way: a voice not
  // installed, a rate out of range and a pitch that is no number.
  dir.Write("config/OVR/TNE/tne.ini", "[Speech]\nVoice=no-such-voice-xx\nRate=9999\nPitch=abc\n");
  ASSERT_EQ(tne.Startup(), TNE_OK);
  TneSpeechSettings settings{};
  ASSERT_EQ(tne.ReadSettings(settings), TNE_OK);
  EXPECT_STREQ(settings.voice, TNE_VOICE_DEFAULT);
  EXPECT_EQ(settings.rate, TNE_RATE_DEFAULT);
  EXPECT_EQ(settings.pitch, TNE_PITCH_DEFAULT);
  EXPECT_GT(SpeakToFile("fallback.wav", {kSentence}), 1.5);
}

TEST_F(TneTest, ListsTheInstalledVoices) {
  ASSERT_EQ(tne.Startup(), TNE_OK);
  const std::string voices = tne.ListVoices();
  EXPECT_NE(voices.find("en-us\t"), std::string::npos) << voices.substr(0, 200);
  // Four bytes cannot hold even the "en-us" entry, so the call must report the size instead of
  // cutting the list short.
  char tiny[4];
  EXPECT_EQ(tne.Call(TNE_OP_SETTINGS, reinterpret_cast<TneArg>(tiny), TNE_SETTINGS_LIST_VOICES, sizeof tiny),
            TNE_ERROR_BUFFER_TOO_SMALL);
}

// Every voice in the list can be chosen, is saved under the name listed and
// is in use afterwards: "en-gb" is a language the library knows no voice
// name for, and two Cantonese voices share one language.
TEST_F(TneTest, EveryListedVoiceCanBeChosenAndSaved) {
  ASSERT_EQ(tne.Startup(), TNE_OK);
  std::istringstream list(tne.ListVoices());
  std::set<std::string> seen;
  std::string line;
  while (std::getline(list, line)) {
    // Each line holds the voice name, a tab and further text. Only the part before the tab is what
    // WriteSettings takes.
    const std::string voice = line.substr(0, line.find('\t'));
    SCOPED_TRACE(line);
    EXPECT_TRUE(seen.insert(voice).second) << "two voices listed under one name";
    TneSpeechSettings wanted{};
    wanted.structSize = sizeof wanted;
    std::strncpy(wanted.voice, voice.c_str(), sizeof wanted.voice - 1);
    wanted.rate = 200;
    wanted.pitch = 40;
    ASSERT_EQ(tne.WriteSettings(wanted), TNE_OK);
    TneSpeechSettings now{};
    now.structSize = sizeof now;
    ASSERT_EQ(tne.ReadSettings(now), TNE_OK);
    EXPECT_EQ(std::string(now.voice), voice);
    EXPECT_EQ(platform::ProfileFile(dir / "config/OVR/TNE/tne.ini").ReadText("Speech", "Voice"), voice);
  }
  // Without a minimum, an empty list would skip the loop and pass.
  EXPECT_GT(seen.size(), 50u);
  EXPECT_TRUE(seen.count("en-gb") && seen.count("en-us")) << "the English voices are among them";

  // A saved voice is used again at the next start, and it speaks.
  ASSERT_EQ(tne.Shutdown(), TNE_OK);
  // Changed while the engine is stopped, and replacing the voice the loop saved last, so the name
  // read back below can only come from this file.
  platform::ProfileFile(dir / "config/OVR/TNE/tne.ini").Write("Speech", "Voice", "en-gb");
  ASSERT_EQ(tne.Startup(), TNE_OK);
  TneSpeechSettings reread{};
  reread.structSize = sizeof reread;
  ASSERT_EQ(tne.ReadSettings(reread), TNE_OK);
  EXPECT_STREQ(reread.voice, "en-gb") << "not put back to the default";
  EXPECT_GT(SpeakToFile("british.wav", {kSentence}), 1.5);
}

TEST(TneLoaderTest, MissingLibraryOrEntryCountsAsNotLoaded) {
  TempDir dir;
  TneLoader loader;
  EXPECT_FALSE(loader.Load(dir.Path()));
  EXPECT_FALSE(loader.Load(""));
  // Calls on a loader with no library give an error code instead of reaching for an entry point.
  EXPECT_EQ(loader.Startup(), TNE_ERROR_NOT_STARTED);

  // A library without the entry point is freed again.
  std::filesystem::create_directories(dir / "ovr/bin");
  // The stub takes the place where the loader looks for the engine, so this Load fails at the
  // entry point and not at a missing file.
  std::filesystem::copy_file(ENGINES_TEST_STUB, dir / "ovr/bin/tne.so");
  EXPECT_FALSE(loader.Load(dir.Path()));
  EXPECT_FALSE(loader.IsLoaded());
  EXPECT_FALSE(engine_tests::IsMapped(dir / "ovr/bin/tne.so"));

  // The failed attempts must leave the loader fit to load the real library.
  EXPECT_TRUE(loader.Load(StagedCommonFolder()));
  EXPECT_TRUE(loader.IsLoaded());
  EXPECT_TRUE(loader.Load(StagedCommonFolder())) << "loaded stays loaded";
}

TEST(TneLoaderTest, ErrorTextsNameEveryCode) {
  // Relies on the error codes being consecutive between these two. The word "status" appears in
  // the fallback text for unknown codes, as checked below, so its absence shows that a code has a
  // text of its own.
  for (int32_t code = TNE_ERROR_UNKNOWN_OPERATION; code <= TNE_ERROR_BUFFER_TOO_SMALL; ++code) {
    EXPECT_EQ(TneLoader::ErrorText(code).find("status"), std::string::npos) << std::hex << code;
  }
  EXPECT_EQ(TneLoader::ErrorText(0x10000002), "speech library status 10000002");
}

}  // namespace
