// The preview's player against a scripted audio engine: the order of the
// engine's steps, what happens to a sample file on every path, the skip keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/MurmexEngine.h"
#include "send/PreviewPlayer.h"
#include "support/TempDir.h"

namespace {

// An engine that logs the player calls and fails the one it is told to.
class ScriptedEngine : public MurmexEngine {
 public:
  // Steps after the open are logged with their player number, so one comparison checks both the
  // order and that the right player was used.
  std::vector<std::string> calls;
  std::string failAt;  // "open", "load", "prepare" or "play"
  // GetPlayerState returns this for whichever player is asked about; tests set it to imitate a
  // pause or an end.
  int32_t state = MURMEX_PLAYER_PLAYING;
  // The number goes up with each successful open, so "close 1" shows that it was the first player
  // that was closed.
  int32_t nextPlayer = 1;

  // Release and the other overrides without a push_back leave no trace in calls, so a test would
  // not notice their use.
  void Release() override {}
  int32_t StartTransport(int32_t, int32_t) override { return 0; }
  int32_t SetWorkingFolder(const char*) override { return 0; }
  int32_t PlaySoundFile(const char*, int32_t) override { return 0; }
  int32_t LoadSound(const char*, int32_t) override { return 0; }
  int32_t StartSound() override { return 0; }
  int32_t StopSound() override { return 0; }
  int32_t SetRate(int32_t) override { return 0; }
  int32_t GetRate(int32_t*) override { return 0; }
  int32_t GetStatus(uint32_t*) override { return 0; }
  int32_t DoPendingWork() override { return 0; }
  int32_t OpenPlayer(int32_t* player) override {
    calls.push_back("open");
    // The attempt is logged before the failure is returned, and a failed open neither sets player
    // nor uses up a number.
    if (failAt == "open") return MURMEX_ERROR_TOO_MANY_PLAYERS;
    *player = nextPlayer++;
    return 0;
  }
  int32_t LoadPlayer(int32_t player, const char* file) override {
    // Only the file name is logged, because the folder in front of it is the test's temporary one.
    calls.push_back("load " + std::to_string(player) + " " + std::filesystem::path(file).filename().string());
    return failAt == "load" ? MURMEX_ERROR_CANNOT_READ : 0;
  }
  int32_t PreparePlayer(int32_t player) override {
    calls.push_back("prepare " + std::to_string(player));
    return failAt == "prepare" ? MURMEX_ERROR_NOT_LOADED : 0;
  }
  int32_t PlayPlayer(int32_t player) override {
    calls.push_back("play " + std::to_string(player));
    return failAt == "play" ? MURMEX_ERROR_DEVICE : 0;
  }
  int32_t ClosePlayer(int32_t player) override {
    calls.push_back("close " + std::to_string(player));
    return 0;
  }
  int32_t GetPlayerState(int32_t) override { return state; }
  int32_t SkipBack(int32_t player, int32_t ms) override {
    calls.push_back("18 " + std::to_string(player) + " " + std::to_string(ms));
    return 0;
  }
  int32_t SkipForward(int32_t player, int32_t ms) override {
    calls.push_back("19 " + std::to_string(player) + " " + std::to_string(ms));
    return 0;
  }
  int32_t GetPlayerLength(int32_t, int32_t* ms) override {
    *ms = 4000;
    return 0;
  }
  int32_t ReadTags(const char*, char**, char**, char**, char**, char**) override { return MURMEX_ERROR_NO_TAGS; }
  int32_t Shutdown() override { return 0; }
  int32_t GetVersion(uint32_t*, uint32_t*) override { return 0; }
  int32_t GetEncoderVersion(uint32_t*, uint32_t*) override { return 0; }
  int32_t GetNotice(char**) override { return 0; }
  void FreeText(char*) override {}
};

class PreviewPlayerTest : public ::testing::Test {
 protected:
  // The scripted engine does not open the file, so four bytes are enough; what matters is that it
  // exists and whether it gets deleted.
  std::string File(const std::string& name) { return temp.Write(name, "RIFF"); }
  bool Exists(const std::string& path) { return std::filesystem::exists(path); }

  testing_support::TempDir temp;
  ScriptedEngine engine;
  // The player asks this function for the engine. Members are destroyed in reverse order, so
  // player goes before engine and temp, and whatever it does on the way out still finds both.
  send::PreviewPlayer player{[this] { return &engine; }};
  // The rate is set after the file is prepared, right before it plays.
  std::function<void()> rate = [this] { engine.calls.push_back("rate"); };
};

TEST_F(PreviewPlayerTest, OpensLoadsPreparesSetsTheRateAndPlays) {
  ASSERT_TRUE(player.Play(File("a.wav"), false, rate));
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"open", "load 1 a.wav", "prepare 1", "rate", "play 1"}));
  EXPECT_EQ(player.Player(), 1);
  EXPECT_TRUE(player.IsPlaying());
}

TEST_F(PreviewPlayerTest, AFailedStepDeletesATemporaryFileOnlyAndLeavesNoPlayer) {
  // One player goes through all eight combinations, so a failed Play also has to leave it fit for
  // the next.
  for (const char* step : {"open", "load", "prepare", "play"}) {
    for (bool temporary : {true, false}) {
      engine.failAt = step;
      // The file is written anew for each run, since the run with temporary set has deleted it
      // before the second one starts.
      const std::string file = File(std::string("sample-") + step + ".wav");
      EXPECT_FALSE(player.Play(file, temporary, rate)) << step;
      EXPECT_EQ(Exists(file), !temporary) << step << (temporary ? ": a sample is deleted" : ": the user's file stays");
      EXPECT_EQ(player.Player(), -1) << step;
      EXPECT_TRUE(player.TemporaryFile().empty()) << step;
      EXPECT_FALSE(player.IsPlaying()) << step;
    }
  }
}

TEST_F(PreviewPlayerTest, ASampleLivesUntilTheNextStop) {
  const std::string sample = File("sample.wav");
  const std::string recording = File("user.wav");
  ASSERT_TRUE(player.Play(sample, true, rate));
  EXPECT_TRUE(Exists(sample));
  EXPECT_EQ(player.TemporaryFile(), sample);
  // The next preview stops this one first: player closed, sample gone.
  engine.calls.clear();
  ASSERT_TRUE(player.Play(recording, false, rate));
  // The log was cleared, so its first entry shows that player 1 is closed before the next one
  // opens.
  EXPECT_EQ(engine.calls.front(), "close 1");
  EXPECT_FALSE(Exists(sample));
  player.Stop();
  EXPECT_TRUE(Exists(recording)) << "a file the user chose is never deleted";
  EXPECT_EQ(player.Player(), -1);
  engine.calls.clear();
  player.Stop();
  EXPECT_TRUE(engine.calls.empty()) << "nothing left to close";
}

TEST_F(PreviewPlayerTest, SkipsPairTheKeysWithTheirPositionsAndActOnlyWhilePlaying) {
  ASSERT_TRUE(player.Play(File("a.mp3"), false, rate));
  engine.calls.clear();
  // True skips back, logged as 18, and false skips forward, logged as 19.
  player.Skip(true, 2000);
  player.Skip(false, 30000);
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"18 1 2000", "19 1 30000"}));
  engine.calls.clear();
  for (int32_t state : {MURMEX_PLAYER_PAUSED, MURMEX_PLAYER_ENDED}) {
    engine.state = state;
    player.Skip(false, 2000);
  }
  player.Stop();
  // The state is back to playing, so the last skip can only be refused because Stop left no
  // player.
  engine.state = MURMEX_PLAYER_PLAYING;
  player.Skip(true, 2000);
  // The one entry comes from Stop: the skips while paused, ended and stopped logged nothing.
  EXPECT_EQ(engine.calls, (std::vector<std::string>{"close 1"}));
}

TEST_F(PreviewPlayerTest, WithoutAnEngineNothingPlaysAndASampleIsDeleted) {
  send::PreviewPlayer silent{[] { return static_cast<MurmexEngine*>(nullptr); }};
  const std::string sample = File("s.wav");
  // Play takes charge of the temporary file from the call on, so it is deleted even though there
  // was no engine to play it.
  EXPECT_FALSE(silent.Play(sample, true, rate));
  EXPECT_FALSE(Exists(sample));
  EXPECT_FALSE(silent.IsPlaying());
}

}  // namespace
