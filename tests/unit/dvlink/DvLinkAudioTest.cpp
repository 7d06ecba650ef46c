// Recordings sent with time compression are re-timed on their way to the
// card; music and uncompressed speech are stored as they are.
#include "CardFixture.h"

#include "components/audiotools/AudioDecoder.h"

namespace dvlink_test {
namespace {

double Seconds(const std::string& path) {
  auto decoder = audiotools::AudioDecoder::Open(path);
  if (!decoder || decoder->LengthFrames() <= 0) return -1;
  return static_cast<double>(decoder->LengthFrames()) / decoder->SampleRate();
}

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
  EXPECT_NEAR(after, before / 1.5, before / 1.5 * 0.05);
}

TEST_F(AudioSendTest, MusicAndUncompressedSpeechAreStoredAsTheyAre) {
  struct Case { uint32_t timeCompression, notSpokenWord; const char* name; };
  const Case cases[] = {{0, 0, "\\plain.mp3"}, {1, 1, "\\music.mp3"}};
  for (const Case& c : cases) {
    options.timeCompression = c.timeCompression;
    options.notSpokenWord = c.notSpokenWord;
    ASSERT_EQ(Send(mp3, c.name), 1);
    EXPECT_EQ(testing_support::TempDir::Read(OnCard(c.name + 1)), testing_support::TempDir::Read(mp3)) << c.name;
  }
}

TEST_F(AudioSendTest, CancelWhileCompressingLeavesNothing) {
  options.timeCompression = 1;
  progressLog.cancelAfter = 0;
  EXPECT_EQ(Send(mp3, "\\gone.mp3"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_CANCELLED);
  EXPECT_FALSE(CardHas("gone.mp3"));
  EXPECT_EQ(TemporaryFiles(), 0);
}

}  // namespace
}  // namespace dvlink_test
