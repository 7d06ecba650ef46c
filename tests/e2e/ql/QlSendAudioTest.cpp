// Send Audio with real processes: a document queued while the Quillet was
// away is spoken when the user answers the queue with Send Audio, and
// arrives on the card as an MP3 under the document's name, spoken at the
// speech rate chosen for the synthesiser; the time compression meant for
// recordings leaves it alone.
#include <filesystem>
#include <gtest/gtest.h>

#include "QlRun.h"
#include "components/audiotools/AudioDecoder.h"
#include "support/DocumentFixtures.h"

using e2e::FirstInstance;
using e2e::QlSandbox;
namespace fs = std::filesystem;

namespace {

// Seconds of a recording; -1 when it cannot be read.
double Seconds(const std::string& path) {
  auto decoder = audiotools::AudioDecoder::Open(path);
  if (!decoder) return -1;
  int64_t frames = decoder->ExactLengthFrames();
  return frames < 0 ? -1 : static_cast<double>(frames) / decoder->SampleRate();
}

// Sends letter.docx with Send Audio under these settings; the card's folder
// it went to.
std::string SendLetterAsAudio(QlSandbox& box, const std::string& settings, int speechRate = 175) {
  box.Dir().Write("config/OVR/Quillet Transfer/settings.ini", "[Settings]\nSounds=0\n" + settings);
  box.Dir().Write("config/OVR/TNE/tne.ini", "[Speech]\nVoice=en-us\nRate=" + std::to_string(speechRate) + "\n");
  FirstInstance first(box, "sendaudio");
  EXPECT_TRUE(box.WaitForLog("device list: <Quillet not connected>")) << box.Log();
  fs::create_directories(box.Dir() / "pc");
  const std::string letter = box.Dir() / "pc/letter.docx";
  EXPECT_TRUE(testing_support::WriteDocx(
      letter, testing_support::WordDocumentXml(
                  testing_support::WordParagraph("Dear Ana, the books arrived on Tuesday.") +
                  testing_support::WordParagraph("We will read them together in the caf\xC3\xA9 next week."))));
  EXPECT_EQ(box.Run({"/qlfolder", "\\Letters", letter}), 0) << box.Log();
  EXPECT_TRUE(box.WaitForLog("status: Queued 1 file")) << box.Log();

  std::string card = box.AttachCard();
  EXPECT_EQ(box.Run({"/devchange"}), 0);
  EXPECT_TRUE(box.WaitForLog("status: Sent 1 file.", 90000)) << box.Log();
  EXPECT_FALSE(first.ExitCode(0).has_value()) << "the window goes on";
  return card + "/Letters";
}

TEST(QlSendAudioTest, ADocumentArrivesAsAnMp3UnderItsNameAtTheSpeechRate) {
  QlSandbox plainBox;
  const std::string plainCard = SendLetterAsAudio(plainBox, "TSM=0\n");
  const std::string plain = plainCard + "/letter.mp3";
  ASSERT_TRUE(fs::exists(plain)) << plainBox.Log();
  EXPECT_FALSE(fs::exists(plainCard + "/letter.txt"));
  EXPECT_FALSE(fs::exists(plainCard + "/letter.wav"));
  const double plainSeconds = Seconds(plain);
  // Two sentences and "End of file." at espeak-ng's 175 words a minute.
  EXPECT_GT(plainSeconds, 4.0);
  EXPECT_LT(plainSeconds, 12.0);
  // The recording leaves nothing behind in the private temporary folder.
  const fs::path temp = plainBox.Dir() / "cache/OVR/Quillet Transfer/tmp";
  if (fs::exists(temp)) EXPECT_TRUE(fs::is_empty(temp)) << fs::begin(fs::directory_iterator(temp))->path();

  // A faster speech rate speaks faster; the time and pause compression of
  // recordings are not applied on top (they would make it 1 / 2.25 or less).
  QlSandbox fastBox;
  const std::string fast =
      SendLetterAsAudio(fastBox, "TSM=1\nTSMScale=150000\nCompressPauses=1\nCompressPausePercent=90000\n", 263) +
      "/letter.mp3";
  ASSERT_TRUE(fs::exists(fast)) << fastBox.Log();
  const double ratio = Seconds(fast) / plainSeconds;
  EXPECT_GT(ratio, 0.5) << Seconds(fast) << " s against " << plainSeconds << " s";
  EXPECT_LT(ratio, 0.85) << Seconds(fast) << " s against " << plainSeconds << " s";
}

}  // namespace
