// The speech settings dialog's engine over the real synthesiser: the voices
// it lists, what OK saves, and a sample spoken with values not yet saved.
#include <gtest/gtest.h>

#include "EngineTestAudio.h"
#include "app/SpeechSettings.h"
#include "device/TneLoader.h"
#include "platform/ProfileFile.h"
#include "support/TempDir.h"

using engine_tests::Measure;
using engine_tests::StagedCommonFolder;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

class SpeechSettingsEngineTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tne.Load(StagedCommonFolder()));
    ASSERT_EQ(tne.Startup(), TNE_OK);
  }
  void TearDown() override {
    tne.Shutdown();
    tne.Unload();
  }
  TempDir dir;
  ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  device::TneLoader tne;
  // No audio engine: the sample is made but cannot be played.
  app::TneSpeechEngine engine{tne, nullptr, dir.Path()};
};

TEST_F(SpeechSettingsEngineTest, ListsTheInstalledVoicesAndSavesOnlyWhatOkWrites) {
  std::vector<app::SpeechVoice> voices = engine.Voices();
  ASSERT_GT(voices.size(), 1u);
  EXPECT_GE(app::FindVoice(voices, TNE_VOICE_DEFAULT), 0);
  app::SpeechSettingsValues values;
  ASSERT_EQ(engine.Read(values), "");
  EXPECT_EQ(values, app::SpeechSettingsValues{});

  // Test speaks with the values shown, but the saved ones stay.
  const app::SpeechSettingsValues trial{voices.front().voice, 300, 80};
  EXPECT_EQ(engine.SpeakSample(trial), "The sample could not be played.");
  EXPECT_GT(Measure(dir / "speech-sample.wav").seconds, 0.5);
  app::SpeechSettingsValues after;
  ASSERT_EQ(engine.Read(after), "");
  EXPECT_EQ(after, values);

  // OK saves them where the synthesiser keeps them; a voice it does not have is refused.
  ASSERT_EQ(engine.Write(trial), "");
  platform::ProfileFile file(dir / "config/OVR/TNE/tne.ini");
  EXPECT_EQ(file.ReadText("Speech", "Rate"), "300");
  EXPECT_EQ(file.ReadText("Speech", "Voice"), trial.voice);
  EXPECT_NE(engine.Write({"no-such-voice", 175, 50}), "");
  EXPECT_NE(engine.SpeakSample({"en-us", 5000, 50}), "") << "a rate out of range";
  ASSERT_EQ(engine.Read(after), "");
  EXPECT_EQ(after, trial);
}

}  // namespace
