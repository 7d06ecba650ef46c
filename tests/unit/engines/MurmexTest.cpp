// The audio engine through its factory, with the silent output driver
// (SDL_AUDIODRIVER=dummy), which plays in real time without a sound card.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

#include "EngineTestAudio.h"
#include "components/audiotools/AudioRetime.h"
#include "device/EngineBindings.h"
#include "platform/VersionNote.h"
#include "support/TempDir.h"

using device::EngineBindings;
using engine_tests::Segment;
using engine_tests::WriteSignal;
using testing_support::TempDir;

namespace {

// Gives each test its own engine with the transport already started, as sounds and players are
// refused without it. A failed ASSERT in SetUp keeps the test body from running with a null
// engine.
class MurmexTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engines.CreateMurmex());
    murmex = engines.Murmex();
    ASSERT_EQ(murmex->StartTransport(-1, 0), MURMEX_OK);
  }
  uint32_t Status() {
    uint32_t status = 0;
    // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
    // function that returns one. The same holds for Tone.
    EXPECT_EQ(murmex->GetStatus(&status), MURMEX_OK);
    return status;
  }
  // The program's wait for a sound: status, then pending work, until quiet.
  bool WaitForSound(double limitSeconds) {
    // The limit keeps a sound that doesn't end from hanging the test run; the caller sees false
    // instead.
    auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (Status() & MURMEX_STATUS_SOUND_ACTIVE) {
      if (std::chrono::steady_clock::now() > end) return false;
      murmex->DoPendingWork();
    }
    return true;
  }
  std::string Tone(const std::string& name, double seconds) {
    std::string path = dir / name;
    EXPECT_TRUE(WriteSignal(path, {{440, seconds}}, 44100, 1));
    return path;
  }

  // Members are destroyed in reverse order, so the engine goes before the folder whose files it
  // may have open. Keep `dir` declared first.
  TempDir dir;
  EngineBindings engines{engine_tests::StagedCommonFolder()};
  // Borrowed from `engines`, which releases it; not to be deleted here.
  MurmexEngine* murmex = nullptr;
};

TEST_F(MurmexTest, PlayerLengthOfWavAndMp3FilesIsRightWithinOnePercent) {
  // Without a length tag the encoder's padding (about 1.5 frames) is audio too.
  struct Case { std::string name; double seconds; int rate; int channels; const char* encode; double paddingMs = 0; };
  const Case cases[] = {
      {"stereo.wav", 3.0, 44100, 2, nullptr},
      {"mono22.wav", 2.5, 22050, 1, nullptr},
      {"lame.mp3", 4.0, 44100, 2, "lame"},
      {"ours.mp3", 3.0, 22050, 1, "ours"},
      {"vbr.mp3", 4.0, 22050, 2, "vbr", 80},  // no length tag: only an estimate until counted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string wav = dir / (c.name + ".wav");
    // Every case starts from a WAV file. Without an encoder name it is played directly, otherwise
    // it is the source of the MP3 that `path` then names.
    ASSERT_TRUE(WriteSignal(wav, {{330, c.seconds}}, c.rate, c.channels));
    std::string path = wav;
    if (c.encode) {
      path = dir / c.name;
      if (std::string(c.encode) == "lame") {
        ASSERT_TRUE(engine_tests::Run({"lame", "--quiet", "-b", "128", wav, path}));
      } else if (std::string(c.encode) == "vbr") {
        ASSERT_TRUE(engine_tests::Run({"lame", "--quiet", "-V", "7", "-t", wav, path}));
      } else {
        ASSERT_EQ(audiotools::EncodeToMp3(wav, path), audiotools::AudioResult::Ok);
      }
    }
    int32_t player = -1;
    ASSERT_EQ(murmex->OpenPlayer(&player), MURMEX_OK);
    ASSERT_EQ(murmex->LoadPlayer(player, path.c_str()), MURMEX_OK);
    ASSERT_EQ(murmex->PreparePlayer(player), MURMEX_OK);
    int32_t ms = 0;
    ASSERT_EQ(murmex->GetPlayerLength(player, &ms), MURMEX_OK);
    // Seconds * 10 is one percent in milliseconds. For the untagged file of 4 s the length
    // expected is 4000 + 80 ms, give or take 40 ms.
    EXPECT_NEAR(ms, c.seconds * 1000 + c.paddingMs, c.seconds * 10);
    EXPECT_EQ(murmex->ClosePlayer(player), MURMEX_OK);
  }
}

TEST_F(MurmexTest, ReadsTheTagsOfATaggedMp3) {
  std::string wav = Tone("tagged.wav", 1.0);
  std::string mp3 = dir / "tagged.mp3";
  ASSERT_TRUE(engine_tests::Run({"lame", "--quiet", "--tt", "Chapter One", "--ta", "A. Writer", "--tl",
                                 "The Book", "--ty", "2004", "--tc", "Read aloud", wav, mp3}));
  char* texts[5] = {};
  ASSERT_EQ(murmex->ReadTags(mp3.c_str(), &texts[0], &texts[1], &texts[2], &texts[3], &texts[4]), MURMEX_OK);
  const char* expected[5] = {"Chapter One", "A. Writer", "The Book", "2004", "Read aloud"};
  for (int i = 0; i < 5; ++i) {
    // Stops the test before a null text reaches the comparison or the std::string functions of a
    // message.
    ASSERT_NE(texts[i], nullptr);
    EXPECT_STREQ(texts[i], expected[i]);
    // The texts belong to the engine's allocator and go back through FreeText, not through free or
    // delete.
    murmex->FreeText(texts[i]);
  }

  // Untagged MP3: every tag is empty.
  std::string plain = dir / "plain.mp3";
  ASSERT_TRUE(engine_tests::Run({"lame", "--quiet", wav, plain}));
  char* title = nullptr;
  char* year = nullptr;
  // An untagged file may be answered with success and empty texts or with an error; both are
  // accepted. Null is passed for the tags that aren't wanted.
  if (murmex->ReadTags(plain.c_str(), &title, nullptr, nullptr, &year, nullptr) == MURMEX_OK) {
    EXPECT_STREQ(title, "");
    EXPECT_STREQ(year, "");
  }
  // Outside the condition, so texts are given back whatever the result was; both pointers started
  // as null.
  murmex->FreeText(title);
  murmex->FreeText(year);

  // A marker that is not null and is not read through. It shows that the failing call itself sets
  // the pointer to null.
  char* missing = reinterpret_cast<char*>(1);
  EXPECT_EQ(murmex->ReadTags((dir / "none.mp3").c_str(), &missing, nullptr, nullptr, nullptr, nullptr),
            MURMEX_ERROR_NO_TAGS);
  EXPECT_EQ(missing, nullptr);
}

TEST_F(MurmexTest, PlaybackRateIsSetAndRead) {
  int32_t rate = 0;
  ASSERT_EQ(murmex->GetRate(&rate), MURMEX_OK);
  EXPECT_EQ(rate, 100);
  ASSERT_EQ(murmex->SetRate(150), MURMEX_OK);
  ASSERT_EQ(murmex->GetRate(&rate), MURMEX_OK);
  EXPECT_EQ(rate, 150);
  // Zero, a negative rate and the first value beyond either end of the range. The check after the
  // loop shows that a refused rate leaves 150 in force.
  for (int32_t refused : {0, MURMEX_RATE_MIN - 1, MURMEX_RATE_MAX + 1, -100}) {
    EXPECT_EQ(murmex->SetRate(refused), MURMEX_ERROR_BAD_ARGUMENT) << refused;
  }
  ASSERT_EQ(murmex->GetRate(&rate), MURMEX_OK);
  EXPECT_EQ(rate, 150);
  // A sound plays at the rate too, to its end.
  ASSERT_EQ(murmex->PlaySoundFile(Tone("fast.wav", 0.4).c_str(), -1), MURMEX_OK);
  // With -1 the call above waits for the end, so the sound must be over as soon as it returns.
  EXPECT_EQ(Status() & MURMEX_STATUS_SOUND_ACTIVE, 0u);
}

TEST_F(MurmexTest, StatusBitsWhileASoundPlaysAndAfterItEnds) {
  std::string sound = Tone("half.wav", 0.5);
  EXPECT_EQ(Status() & MURMEX_STATUS_SOUND_ACTIVE, 0u);
  EXPECT_NE(Status() & MURMEX_STATUS_TRANSPORT, 0u);

  // First form: position 58 without waiting.
  ASSERT_EQ(murmex->PlaySoundFile(sound.c_str(), 0), MURMEX_OK);
  EXPECT_NE(Status() & MURMEX_STATUS_SOUND_ACTIVE, 0u);
  // The clock starts after the sound was started, so part of the 500 ms may have passed already.
  // The lower limit of 350 ms leaves room for that and still shows that the sound wasn't skipped.
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WaitForSound(10));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
  EXPECT_EQ(Status() & MURMEX_STATUS_SOUND_ACTIVE, 0u);

  // Second form: 100 then 101.
  EXPECT_EQ(murmex->StartSound(), MURMEX_ERROR_NO_SOUND);
  ASSERT_EQ(murmex->LoadSound(sound.c_str(), 0), MURMEX_OK);
  EXPECT_EQ(Status() & MURMEX_STATUS_SOUND_ACTIVE, 0u) << "loading alone plays nothing";
  ASSERT_EQ(murmex->StartSound(), MURMEX_OK);
  EXPECT_NE(Status() & MURMEX_STATUS_SOUND_ACTIVE, 0u);
  ASSERT_EQ(murmex->StopSound(), MURMEX_OK);
  EXPECT_EQ(Status() & MURMEX_STATUS_SOUND_ACTIVE, 0u) << "stopped at once";

  // Waiting form: returns after the end.
  start = std::chrono::steady_clock::now();
  ASSERT_EQ(murmex->PlaySoundFile(sound.c_str(), -1), MURMEX_OK);
  // Here the clock was set before the call, so the limit can lie closer to the full 500 ms.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(450));
  EXPECT_EQ(Status() & MURMEX_STATUS_SOUND_ACTIVE, 0u);

  // Files that are not there or not audio fail; backslash paths are taken.
  EXPECT_EQ(murmex->PlaySoundFile((dir / "none.wav").c_str(), 0), MURMEX_ERROR_CANNOT_READ);
  std::string text = dir.Write("text.wav", "not audio at all");
  EXPECT_EQ(murmex->LoadSound(text.c_str(), 0), MURMEX_ERROR_CANNOT_READ);
  std::string backslashed = sound;
  // Turns the separators of the absolute path into backslashes; the engine has to find the same
  // file.
  for (char& ch : backslashed) if (ch == '/') ch = '\\';
  EXPECT_EQ(murmex->PlaySoundFile(backslashed.c_str(), 0), MURMEX_OK);
  EXPECT_TRUE(WaitForSound(10));
}

TEST_F(MurmexTest, PlayerPlaysPausesForASoundResumesAndEnds) {
  std::string file = Tone("preview.wav", 0.8);
  int32_t player = -1;
  ASSERT_EQ(murmex->OpenPlayer(&player), MURMEX_OK);
  // The calls have a fixed order: open, load, prepare, play. Playing before a load is refused, and
  // after the failed load below the player still counts as not loaded.
  EXPECT_EQ(murmex->PlayPlayer(player), MURMEX_ERROR_NOT_LOADED);
  EXPECT_EQ(murmex->LoadPlayer(player, (dir / "none.mp3").c_str()), MURMEX_ERROR_CANNOT_READ);
  EXPECT_EQ(murmex->PreparePlayer(player), MURMEX_ERROR_NOT_LOADED);
  ASSERT_EQ(murmex->LoadPlayer(player, file.c_str()), MURMEX_OK);
  ASSERT_EQ(murmex->PreparePlayer(player), MURMEX_OK);
  EXPECT_EQ(murmex->GetPlayerState(player), MURMEX_PLAYER_IDLE);

  ASSERT_EQ(murmex->PlayPlayer(player), MURMEX_OK);
  // Compares with the number itself and not the constant, so a change to the constant's value
  // would be noticed.
  EXPECT_EQ(murmex->GetPlayerState(player), 0) << "0 while it plays";
  EXPECT_NE(Status() & MURMEX_STATUS_PLAYER_PLAYING, 0u);
  EXPECT_EQ(murmex->SkipForward(player, 100), MURMEX_OK);
  // 30000 ms is far more than the 0.8 s file holds; going back too far succeeds and ends at the
  // beginning.
  EXPECT_EQ(murmex->SkipBack(player, 30000), MURMEX_OK) << "held at the start";

  // A sound interrupts the player; playing it again resumes.
  ASSERT_EQ(murmex->PlaySoundFile(Tone("idle.wav", 0.2).c_str(), -1), MURMEX_OK);
  // The waiting call has returned, so the sound is over, yet the player stays paused until it is
  // told to play again.
  EXPECT_EQ(murmex->GetPlayerState(player), MURMEX_PLAYER_PAUSED);
  ASSERT_EQ(murmex->PlayPlayer(player), MURMEX_OK);
  EXPECT_EQ(murmex->GetPlayerState(player), MURMEX_PLAYER_PLAYING);

  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Leaves on a change of state or after 10 s. The state check below tells the two apart, as a
  // player that is still playing fails it.
  while (murmex->GetPlayerState(player) == MURMEX_PLAYER_PLAYING && std::chrono::steady_clock::now() < end) {
    murmex->DoPendingWork();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(murmex->GetPlayerState(player), MURMEX_PLAYER_ENDED);
  EXPECT_EQ(Status() & MURMEX_STATUS_PLAYER_PLAYING, 0u);
  // Played to the end, it starts again from the beginning.
  ASSERT_EQ(murmex->PlayPlayer(player), MURMEX_OK);
  EXPECT_EQ(murmex->GetPlayerState(player), MURMEX_PLAYER_PLAYING);

  ASSERT_EQ(murmex->ClosePlayer(player), MURMEX_OK);
  // The number of a closed player is no longer valid. GetPlayerState has no separate result, so
  // the error comes back in place of a state.
  EXPECT_EQ(murmex->GetPlayerState(player), MURMEX_ERROR_NO_SUCH_PLAYER);
  EXPECT_EQ(murmex->PlayPlayer(player), MURMEX_ERROR_NO_SUCH_PLAYER);
  int32_t ms = 0;
  EXPECT_EQ(murmex->GetPlayerLength(player, &ms), MURMEX_ERROR_NO_SUCH_PLAYER);
}

TEST_F(MurmexTest, NothingPlaysWithoutTheTransport) {
  // Undoes the StartTransport of SetUp while the engine itself stays created.
  ASSERT_EQ(murmex->Shutdown(), MURMEX_OK);
  std::string sound = Tone("x.wav", 0.1);
  int32_t player = -1;
  EXPECT_EQ(murmex->PlaySoundFile(sound.c_str(), 0), MURMEX_ERROR_NO_TRANSPORT);
  EXPECT_EQ(murmex->LoadSound(sound.c_str(), 0), MURMEX_ERROR_NO_TRANSPORT);
  EXPECT_EQ(murmex->OpenPlayer(&player), MURMEX_ERROR_NO_TRANSPORT);
  // The transport bit is gone as well, not just the bits for sound and player.
  EXPECT_EQ(Status(), 0u);
  // And starts again.
  ASSERT_EQ(murmex->StartTransport(-1, 0), MURMEX_OK);
  EXPECT_EQ(murmex->PlaySoundFile(sound.c_str(), -1), MURMEX_OK);
}

TEST_F(MurmexTest, WorkingFolderMustExist) {
  EXPECT_EQ(murmex->SetWorkingFolder(dir.Path().c_str()), MURMEX_OK);
  // An existing folder was accepted just before, so the refusal here is due to the folder and not
  // to the call.
  EXPECT_EQ(murmex->SetWorkingFolder((dir / "missing").c_str()), MURMEX_ERROR_BAD_ARGUMENT);
  EXPECT_EQ(murmex->SetWorkingFolder(nullptr), MURMEX_ERROR_BAD_ARGUMENT);
}

TEST_F(MurmexTest, VersionsAndNotice) {
  uint32_t high = 0, low = 0;
  ASSERT_EQ(murmex->GetVersion(&high, &low), MURMEX_OK);
  auto note = platform::ReadVersionNote(engines.EngineFolder() + "/murmex.so");
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(high, uint32_t{(*note)[0]} << 16 | (*note)[1]);
  EXPECT_EQ(low, uint32_t{(*note)[2]} << 16 | (*note)[3]);

  // The encoder's numbers are those the LAME program reports of itself.
  std::string output;
  // With an output string Run also collects the error stream, so it doesn't matter which of the
  // two the program writes its version to.
  ASSERT_TRUE(engine_tests::Run({"lame", "--version"}, &output));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(output, m, std::regex(R"(version (\d+)\.(\d+))")));
  uint32_t encoder = 0, model = 0;
  ASSERT_EQ(murmex->GetEncoderVersion(&encoder, &model), MURMEX_OK);
  // Major number in the upper half, minor in the lower: a version 3.100 would be 3 << 16 | 100.
  EXPECT_EQ(encoder >> 16, std::stoul(m[1]));
  EXPECT_EQ(encoder & 0xFFFF, std::stoul(m[2]));

  char* notice = nullptr;
  ASSERT_EQ(murmex->GetNotice(&notice), MURMEX_OK);
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(std::string(notice).find("LAME"), std::string::npos) << notice;
  EXPECT_NE(std::string(notice).find("SoundTouch"), std::string::npos) << notice;
  murmex->FreeText(notice);
}

}  // namespace

namespace {

TEST(MurmexOutputTest, WithoutAWorkingSoundDeviceItPlaysSilently) {
  // Set before the transport starts, so that the audio output is opened under this driver name.
  // The object has to live until the end of the test.
  testing_support::ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  EngineBindings engines(engine_tests::StagedCommonFolder());
  ASSERT_TRUE(engines.CreateMurmex());
  MurmexEngine* murmex = engines.Murmex();
  // A missing device is not an error for the caller; the notice below is where it shows.
  ASSERT_EQ(murmex->StartTransport(-1, 0), MURMEX_OK);
  char* notice = nullptr;
  ASSERT_EQ(murmex->GetNotice(&notice), MURMEX_OK);
  EXPECT_NE(std::string(notice).find("playing silently"), std::string::npos) << notice;
  murmex->FreeText(notice);
  TempDir dir;
  std::string sound = dir / "s.wav";
  ASSERT_TRUE(WriteSignal(sound, {{440, 0.2}}, 44100, 1));
  // The waiting form must also return without a device, so the silent output has to bring the
  // sound to its end.
  EXPECT_EQ(murmex->PlaySoundFile(sound.c_str(), -1), MURMEX_OK);
}

}  // namespace
