// Send Audio on a simulated card with the staged speech engine: documents
// are spoken into a recording that arrives as MP3, Cancel and failures
// leave nothing behind; the speed keys set the audio engine's rate.
#include "WindowOnCard.h"

#include <cmath>

#include "components/audiotools/AudioDecoder.h"
#include "resources/ids.h"

namespace window_test {
namespace {

namespace fs = std::filesystem;

struct Recording {
  double seconds = -1;
  double rms = 0;
};

Recording Measure(const std::string& path) {
  Recording r;
  auto decoder = audiotools::AudioDecoder::Open(path);
  if (!decoder) return r;
  std::vector<float> block(4096 * decoder->Channels());
  double sum = 0;
  uint64_t samples = 0, frames = 0;
  while (size_t n = decoder->Read(block.data(), 4096)) {
    for (size_t i = 0; i < n * decoder->Channels(); ++i) sum += double(block[i]) * block[i];
    samples += n * decoder->Channels();
    frames += n;
  }
  r.seconds = double(frames) / decoder->SampleRate();
  r.rms = samples ? std::sqrt(sum / samples) : 0;
  return r;
}

class SpeechSendTest : public WindowOnCard {
 protected:
  // Send Audio on the PC files, as the button does.
  void SendAudio(const std::vector<std::string>& files) {
    view.pcSelection = files;
    window.OnCommand(res::ID_SEND_AUDIO);
  }
  // What the speech left in the temporary folder.
  std::vector<std::string> TempLeftovers() {
    std::vector<std::string> left;
    for (const std::string& folder : {window.Settings().TempPath, utilities.GetTempFolder()}) {
      if (folder.empty() || !fs::exists(folder)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(folder)) left.push_back(entry.path());
    }
    return left;
  }
  std::vector<std::string> CardFiles() const {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(card)) {
      std::string relative = fs::relative(entry.path(), card);
      // The card holds its own folders and the manual from the start.
      if (relative.rfind(".quillet", 0) != 0 && relative != "NOTES" && relative.rfind("NOTES/", 0) != 0 &&
          relative != "ql_doc.txt")
        files.push_back(relative);
    }
    return files;
  }
  bool CaptionSaid(const std::string& text) const {
    for (const std::string& c : progress.log.captions)
      if (c.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(SpeechSendTest, ASentenceIsSpokenIntoAnMp3UnderTheDocumentsName) {
  std::string source = PcFile("fox.txt", "The quick brown fox jumps over the lazy dog.\n");
  SendAudio({source});
  EXPECT_TRUE(prompter.Texts().empty()) << ::testing::PrintToString(prompter.Texts());
  ASSERT_TRUE(CardHas("fox.mp3")) << ::testing::PrintToString(CardFiles());
  EXPECT_FALSE(CardHas("fox.txt"));
  Recording r = Measure(OnCard("fox.mp3"));
  // espeak-ng speaks the sentence and "End of file." in 3.8 s at its 175 words a minute.
  EXPECT_GT(r.seconds, 2.5);
  EXPECT_LT(r.seconds, 6.0);
  EXPECT_GT(r.rms, 0.02) << "speech, not silence";
  EXPECT_TRUE(CaptionSaid("Converting To Audio -- 100%")) << ::testing::PrintToString(progress.log.captions);
  EXPECT_TRUE(TempLeftovers().empty()) << ::testing::PrintToString(TempLeftovers());
  EXPECT_TRUE(fs::exists(source)) << "the document stays";
}

TEST_F(SpeechSendTest, ASpokenDocumentReadBackIsConfirmedAndItsRecordingGoesAfterwards) {
  std::string source = PcFile("fox.txt", "The quick brown fox.\n");
  window.Settings().VerifyCopies = 1;  // every copy is read back from the card
  SendAudio({source});
  EXPECT_TRUE(prompter.Texts().empty()) << "nothing said changed or unconfirmed: "
                                        << ::testing::PrintToString(prompter.Texts());
  EXPECT_TRUE(CardHas("fox.mp3"));
  EXPECT_TRUE(window.Unconfirmed().empty());
  EXPECT_EQ(TempLeftovers(), std::vector<std::string>{}) << "the recording goes once the batch is confirmed";
}

TEST_F(SpeechSendTest, AnEmptyDocumentSaysEndOfFile) {
  SendAudio({PcFile("empty.txt", "")});
  ASSERT_TRUE(CardHas("empty.mp3")) << ::testing::PrintToString(prompter.Texts());
  Recording r = Measure(OnCard("empty.mp3"));
  // "End of file." alone is 1.05 s from espeak-ng.
  EXPECT_GT(r.seconds, 0.5);
  EXPECT_LT(r.seconds, 2.5);
  EXPECT_GT(r.rms, 0.02);
}

TEST_F(SpeechSendTest, CancelWhileSpeakingLeavesNothingInTheTempFolderOrOnTheCard) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Sentence number " + std::to_string(i) + " is spoken here. ";
  std::string a = PcFile("long.txt", text), b = PcFile("next.txt", "Never spoken.");
  progress.log.cancelAtUpdate = 3;
  SendAudio({a, b});
  EXPECT_TRUE(CaptionSaid("Converting To Audio -- ")) << ::testing::PrintToString(progress.log.captions);
  EXPECT_FALSE(CaptionSaid("Converting To Audio -- 100%")) << "cancelled while speaking";
  EXPECT_TRUE(prompter.Texts().empty()) << "Cancel says nothing: " << ::testing::PrintToString(prompter.Texts());
  EXPECT_EQ(CardFiles(), std::vector<std::string>{}) << "nothing on the card, not even the next file";
  EXPECT_TRUE(TempLeftovers().empty()) << ::testing::PrintToString(TempLeftovers());
}

TEST_F(SpeechSendTest, AFailedRecordingAsksAndLeavesNothing) {
  // A temporary folder that cannot be written: the recording cannot be made.
  window.Settings().TempPath = temp / "missing/folder";
  std::string a = PcFile("a.txt", "First."), b = PcFile("b.txt", "Second.");
  prompter.Answer(app::PromptResult::Cancel);
  SendAudio({a, b});
  ASSERT_EQ(prompter.Texts(), std::vector<std::string>{"Error converting text to audio."});
  EXPECT_EQ(prompter.Messages()[0].options.buttons, app::PromptButtons::OkCancel);
  EXPECT_EQ(CardFiles(), std::vector<std::string>{}) << "Cancel stops the batch";
}

TEST_F(SpeechSendTest, OnlySpeakableDocumentsAreSpoken) {
  // A web page goes as text even in a Send Audio.
  std::string page = PcFile("page.htm", "<p>Hello</p>");
  SendAudio({page});
  EXPECT_FALSE(CardHas("page.mp3"));
  EXPECT_TRUE(CardHas("page.txt")) << ::testing::PrintToString(CardFiles());
}

TEST_F(SpeechSendTest, SendAudioWithoutTheQuilletSaysSoAndQueuesNothing) {
  ASSERT_EQ(QlCard({"detach", card}), 0);
  window.CheckDeviceConnection();
  ASSERT_FALSE(window.IsConnected());
  prompter.Clear();
  SendAudio({PcFile("a.txt", "Hello.")});
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"The Quillet must be connectetd to use this feature."});
  EXPECT_TRUE(window.Batch().empty());
  EXPECT_EQ(view.status.empty() ? std::string() : view.status.back(), "Quillet not connected") << "nothing queued";
}

TEST_F(SpeechSendTest, SpeedKeysSetTheRateAndTheSettings) {
  MurmexEngine* engine = window.Engines().Murmex();
  ASSERT_NE(engine, nullptr);
  auto rate = [&] {
    int32_t percent = -1;
    engine->GetRate(&percent);
    return percent;
  };
  window.Settings().TSM = 0;
  window.Settings().TSMScale = 150000;
  window.OnCommand(res::ID_FASTER);
  EXPECT_EQ(rate(), 120);
  EXPECT_EQ(window.Settings().TSM, 1);
  EXPECT_EQ(window.Settings().TSMScale, 120000);
  window.OnCommand(res::ID_FASTER);
  EXPECT_EQ(rate(), 140);
  window.OnCommand(res::ID_SLOWER);
  window.OnCommand(res::ID_SLOWER);
  EXPECT_EQ(rate(), 100);
  EXPECT_EQ(window.Settings().TSM, 0);
  EXPECT_EQ(prompter.Beeps(), 0);
  window.OnCommand(res::ID_SLOWER);
  EXPECT_EQ(prompter.Beeps(), 1) << "slower while off beeps";

  window.Settings().TSM = 1;
  window.Settings().TSMScale = 250500;
  window.ApplyPlaybackRate();
  EXPECT_EQ(rate(), 250);
  window.OnCommand(res::ID_NORMAL_SPEED);
  EXPECT_EQ(rate(), 100);
  EXPECT_EQ(window.Settings().TSMScale, 100100);

  window.Settings().NotSpokenWord = 1;
  window.Settings().TSM = 1;
  window.ApplyPlaybackRate();
  EXPECT_EQ(rate(), 100) << "music plays at its own speed";
  prompter.Clear();
  for (int key : {res::ID_FASTER, res::ID_SLOWER, res::ID_NORMAL_SPEED}) window.OnCommand(key);
  EXPECT_EQ(prompter.Beeps(), 3);
  EXPECT_EQ(window.Settings().TSMScale, 100100) << "nothing changed";
}

}  // namespace
}  // namespace window_test
