// Recordings sent with time compression are re-timed on their way to the
// card; music and uncompressed speech are stored as they are; speech made
// from a document (a ".wav" sent under an ".mp3" name) becomes MP3.
#include <sys/stat.h>

#include "CardFixture.h"

#include "components/audiotools/AudioDecoder.h"

namespace dvlink_test {
namespace {

namespace fs = std::filesystem;

// Gives the length in seconds, or -1 if the file cannot be opened or has no known length; the
// tests' lower bounds and tolerances then fail instead of comparing nonsense.
double Seconds(const std::string& path) {
  auto decoder = audiotools::AudioDecoder::Open(path);
  if (!decoder || decoder->LengthFrames() <= 0) return -1;
  return static_cast<double>(decoder->LengthFrames()) / decoder->SampleRate();
}

// Makes real speech with espeak-ng and lame, both looked up on the search path, since silence or
// noise would say little about pauses and speed. Tests turn timeCompression on themselves; the
// scale set here has no effect without it.
class AudioSendTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    std::string wav = temp / "speech.wav";
    mp3 = temp / "speech.mp3";
    platform::ProcessOptions quiet;
    quiet.quiet = true;
    quiet.searchPath = true;
    ASSERT_EQ(platform::RunProcess({"espeak-ng", "-w", wav,
                                    "The quick brown fox jumps over the lazy dog. A talking book is read aloud, "
                                    "page after page, for as long as the listener likes."},
                                   30000, quiet),
              0);
    ASSERT_EQ(platform::RunProcess({"lame", "--quiet", "-b", "64", wav, mp3}, 30000, quiet), 0);
    // This is the speed of 1.5 by which the tests divide the expected lengths.
    options.timeScale = 150000;
    options.compressPausePercent = 50000;
    options.minPauseMs = 250;
  }
  std::string mp3;
};

TEST_F(AudioSendTest, TimeCompressionShortensSpeechByItsScale) {
  options.timeCompression = 1;
  ASSERT_EQ(Send(mp3, "\\fast.mp3"), 1) << ErrorNumber();
  double before = Seconds(mp3), after = Seconds(OnCard("fast.mp3"));
  ASSERT_GT(before, 3.0);
  // Five per cent either way is allowed: 6 seconds of speech must come out between 3.8 and 4.2.
  EXPECT_NEAR(after, before / 1.5, before / 1.5 * 0.05);
}

// The reader's audio (48 kbit/s) re-timed at 1.5 takes two thirds of its
// room, as the range dialog counts; the work file is made in the user's
// private temporary folder when the options name none.
TEST_F(AudioSendTest, RetimedReaderAudioShrinksByItsSpeedAndWorksInPrivate) {
  // Moves the user's cache folder into the test's own, so the work folder can be looked at below.
  testing_support::ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  const std::string reader = temp / "reader.mp3";
  platform::ProcessOptions quiet;
  quiet.quiet = true;
  quiet.searchPath = true;
  ASSERT_EQ(platform::RunProcess({"lame", "--quiet", "-b", "48", "--resample", "24", "-m", "m", temp / "speech.wav",
                                  reader},
                                 30000, quiet),
            0);
  options.timeCompression = 1;
  options.tempFolder = nullptr;
  ASSERT_EQ(Send(reader, "\\fast.mp3"), 1) << ErrorNumber();
  const double ratio = static_cast<double>(fs::file_size(OnCard("fast.mp3"))) / fs::file_size(reader);
  // Two thirds is about 0.667; the extra tenth allows up to 0.733, which leaves room for headers
  // and padding but not for audio stored at its old length.
  EXPECT_LT(ratio, 1.0 / 1.5 * 1.1);

  const std::string work = temp / "cache/OVR/Quillet Transfer/tmp";
  struct stat st {};
  ASSERT_EQ(stat(work.c_str(), &st), 0) << "the private temporary folder was not used";
  // Only the owner may enter the folder, and the next check shows that the work file was removed
  // after the send.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(fs::is_empty(work));
}

TEST_F(AudioSendTest, MusicAndUncompressedSpeechAreStoredAsTheyAre) {
  struct Case { uint32_t timeCompression, notSpokenWord; const char* name; };
  // The second case has compression on, so it shows that notSpokenWord alone keeps the file from
  // being re-timed.
  const Case cases[] = {{0, 0, "\\plain.mp3"}, {1, 1, "\\music.mp3"}};
  for (const Case& c : cases) {
    options.timeCompression = c.timeCompression;
    options.notSpokenWord = c.notSpokenWord;
    ASSERT_EQ(Send(mp3, c.name), 1);
    // Adding 1 skips the leading backslash of the device path, which leaves the name relative to
    // the card's root.
    EXPECT_EQ(testing_support::TempDir::Read(OnCard(c.name + 1)), testing_support::TempDir::Read(mp3)) << c.name;
  }
}

TEST_F(AudioSendTest, CancelWhileCompressingLeavesNothing) {
  options.timeCompression = 1;
  // Zero cancels at the first progress call, before the copy can get its real name.
  progressLog.cancelAfter = 0;
  EXPECT_EQ(Send(mp3, "\\gone.mp3"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_CANCELLED);
  EXPECT_FALSE(CardHas("gone.mp3"));
  EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(AudioSendTest, SpeechWavSentUnderAnMp3NameIsEncodedAndCompressedAsSet) {
  const std::string wav = temp / "speech.wav";
  const double spoken = Seconds(wav);
  ASSERT_GT(spoken, 3.0);
  struct Case {
    uint32_t timeCompression, notSpokenWord;
    const char* name;
    double speed;
  };
  // Each case is encoded, but only the second is also shortened: music keeps speed 1.0 even with
  // compression on.
  const Case cases[] = {{0, 0, "\\plain.mp3", 1.0}, {1, 0, "\\fast.mp3", 1.5}, {1, 1, "\\music.mp3", 1.0}};
  for (const Case& c : cases) {
    options.timeCompression = c.timeCompression;
    options.notSpokenWord = c.notSpokenWord;
    ASSERT_EQ(Send(wav, c.name), 1) << c.name << ": " << ErrorNumber();
    const std::string sent = OnCard(c.name + 1);
    std::string head = testing_support::TempDir::Read(sent).substr(0, 3);
    // An MP3 starts either with an ID3 tag or directly with a frame, whose first byte is 0xFF. A
    // WAV starts with "RIFF" and fails both.
    EXPECT_TRUE(head == "ID3" || (head.size() == 3 && static_cast<unsigned char>(head[0]) == 0xFF)) << c.name << ": MP3";
    EXPECT_LT(fs::file_size(sent), fs::file_size(wav) / 3) << c.name;
    EXPECT_NEAR(Seconds(sent), spoken / c.speed, spoken / c.speed * 0.05) << c.name;
  }
  EXPECT_EQ(TemporaryFiles(), 0);
}

TEST_F(AudioSendTest, AWavUnderItsOwnNameIsStoredAsItIs) {
  const std::string wav = temp / "speech.wav";
  // Compression is on to show that the target's name decides: under a .wav name the bytes stay the
  // same.
  options.timeCompression = 1;
  ASSERT_EQ(Send(wav, "\\speech.wav"), 1) << ErrorNumber();
  EXPECT_EQ(testing_support::TempDir::Read(OnCard("speech.wav")), testing_support::TempDir::Read(wav));
}

}  // namespace
}  // namespace dvlink_test
