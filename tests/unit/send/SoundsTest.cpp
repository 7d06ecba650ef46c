// The program's sounds during long work: a cue after each file starts without
// waiting and is not started again while it still plays; the sound at the end
// of a batch always plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/MurmexEngine.h"
#include "send/Sounds.h"

namespace {

// An engine whose one sound plays until the test ends it; it logs what starts.
class SoundEngine : public MurmexEngine {
 public:
  // Start order is kept, so comparing the whole list shows both which sounds began and that no
  // other one did.
  std::vector<std::string> started;  // "name" or "name wait"
  int stops = 0;
  // Tests set this to false themselves to stand for a sound that has run out; no clock is
  // involved.
  bool playing = false;

  int32_t PlaySoundFile(const char* file, int32_t wait) override {
    // Only the last part of the path is logged, so expectations read "tube.wav" whatever sound
    // folder the fixture passes in.
    started.push_back(std::filesystem::path(file).filename().string() + (wait ? " wait" : ""));
    playing = wait == 0;  // a waited-for sound has ended when the call returns
    return 0;
  }
  // Loading only remembers the name. Nothing is logged until StartSound, so a sound that is loaded
  // but never started does not show up in the list.
  int32_t LoadSound(const char* file, int32_t) override {
    loaded_ = std::filesystem::path(file).filename().string();
    return 0;
  }
  int32_t StartSound() override {
    started.push_back(loaded_);
    playing = true;
    return 0;
  }
  // The count rises even when nothing plays, so a count of 0 proves that no stop was asked for at
  // all.
  int32_t StopSound() override {
    ++stops;
    playing = false;
    return 0;
  }
  // This is how the code under test can learn that a sound still plays: the status follows the
  // flag, and stays active until the test or a stop clears it.
  int32_t GetStatus(uint32_t* status) override {
    *status = playing ? MURMEX_STATUS_SOUND_ACTIVE : 0;
    return 0;
  }
  void Release() override {}
  int32_t StartTransport(int32_t, int32_t) override { return 0; }
  int32_t SetWorkingFolder(const char*) override { return 0; }
  int32_t SetRate(int32_t) override { return 0; }
  int32_t GetRate(int32_t*) override { return 0; }
  int32_t DoPendingWork() override { return 0; }
  int32_t OpenPlayer(int32_t*) override { return MURMEX_ERROR_TOO_MANY_PLAYERS; }
  int32_t LoadPlayer(int32_t, const char*) override { return 0; }
  int32_t PreparePlayer(int32_t) override { return 0; }
  int32_t PlayPlayer(int32_t) override { return 0; }
  int32_t ClosePlayer(int32_t) override { return 0; }
  int32_t GetPlayerState(int32_t) override { return 0; }
  int32_t SkipBack(int32_t, int32_t) override { return 0; }
  int32_t SkipForward(int32_t, int32_t) override { return 0; }
  int32_t GetPlayerLength(int32_t, int32_t*) override { return 0; }
  int32_t ReadTags(const char*, char**, char**, char**, char**, char**) override { return MURMEX_ERROR_NO_TAGS; }
  int32_t Shutdown() override { return 0; }
  int32_t GetVersion(uint32_t*, uint32_t*) override { return 0; }
  int32_t GetEncoderVersion(uint32_t*, uint32_t*) override { return 0; }
  int32_t GetNotice(char**) override { return 0; }
  void FreeText(char*) override {}

 private:
  std::string loaded_;
};

class SoundsTest : public ::testing::Test {
 protected:
  // The engine and the switch are declared before the sounds object because it is built from both;
  // members are destroyed in reverse order, so they also outlive it.
  SoundEngine engine;
  long soundsOn = 1;
  send::Sounds sounds{[this] { return static_cast<MurmexEngine*>(&engine); }, soundsOn, "/sounds"};
};

TEST_F(SoundsTest, ACueStillPlayingIsNotStartedAgainNorWaitedFor) {
  EXPECT_TRUE(sounds.PlayCue("tube.wav"));
  // The flag stays true through all 50 calls, so each must be refused. The log then holds one
  // plain "tube.wav"; a waited-for start would read "tube.wav wait".
  for (int file = 0; file < 50; ++file) EXPECT_FALSE(sounds.PlayCue("tube.wav"));
  EXPECT_EQ(engine.started, std::vector<std::string>{"tube.wav"}) << "one cue at a time, never waited for";
  engine.playing = false;  // it ended
  EXPECT_TRUE(sounds.PlayCue("tube.wav"));
  EXPECT_EQ(engine.started.size(), 2u);
}

TEST_F(SoundsTest, TheNextFilesFirstToneStopsOnlyATone) {
  sounds.PlayCue("tube.wav");
  sounds.PlayProgressTone(-1);  // the next file begins
  EXPECT_TRUE(engine.playing) << "the cue of the file before plays on";
  EXPECT_EQ(engine.stops, 0);
  // The cue's flag is still set here. Once a tone has been played, the same call with -1 that left
  // the cue alone must end the sound.
  sounds.PlayProgressTone(50);
  sounds.PlayProgressTone(-1);
  EXPECT_FALSE(engine.playing) << "a rising tone ends with its file";
  EXPECT_TRUE(sounds.PlayCue("tube.wav")) << "after a tone the cue plays";
}

TEST_F(SoundsTest, TheEndOfTheBatchPlaysOverAStillPlayingCue) {
  sounds.PlayCue("tube.wav");
  // The flag is still true from the cue, the state in which a second PlayCue would be refused.
  // PlaySound must start all the same, and the log shows both sounds in order.
  EXPECT_TRUE(sounds.PlaySound("Safe.wav", 1));
  EXPECT_EQ(engine.started, (std::vector<std::string>{"tube.wav", "Safe.wav"}));
}

TEST_F(SoundsTest, WithSoundsOffNothingStarts) {
  // The switch is changed after the sounds object was built, so the object has to look at the
  // current value and not at a copy taken at construction.
  soundsOn = 0;
  EXPECT_FALSE(sounds.PlayCue("tube.wav"));
  EXPECT_TRUE(engine.started.empty());
}

}  // namespace
