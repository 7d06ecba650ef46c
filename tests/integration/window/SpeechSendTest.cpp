// Send Audio on a simulated card with the staged speech engine: documents
// are spoken into a recording that arrives as MP3, Cancel and failures
// leave nothing behind; the speed keys set the audio engine's rate.
#include "WindowOnCard.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/LibraryStartup.h"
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

// The pauses of a recording of at least `minSeconds`: runs of 10 ms windows
// quieter than a fiftieth of the loudest window, between two stretches of
// sound (the silence before the first word and after the last is no pause).
int CountPauses(const std::string& path, double minSeconds) {
  auto decoder = audiotools::AudioDecoder::Open(path);
  if (!decoder) return -1;
  const size_t window = static_cast<size_t>(decoder->SampleRate() / 100);
  const size_t channels = static_cast<size_t>(decoder->Channels());
  std::vector<float> block(window * channels);
  std::vector<double> levels;
  while (size_t n = decoder->Read(block.data(), window)) {
    double sum = 0;
    for (size_t i = 0; i < n * channels; ++i) sum += double(block[i]) * block[i];
    levels.push_back(std::sqrt(sum / double(n * channels)));
  }
  double loudest = 0;
  for (double l : levels) loudest = std::max(loudest, l);
  const double quiet = loudest / 50;
  const size_t minWindows = static_cast<size_t>(minSeconds * 100 + 0.5);
  int pauses = 0;
  bool heardSound = false;
  size_t run = 0;
  for (double l : levels) {
    if (l < quiet) {
      ++run;
      continue;
    }
    if (heardSound && run >= minWindows) ++pauses;
    heardSound = true;
    run = 0;
  }
  return pauses;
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

// Speech made from text is plain speech: the user's time and pause
// compression, meant for recordings, neither shorten its pauses nor speed it
// up, and the pauses between sentences and paragraphs survive the pieces it
// is spoken in, on the engine's worker processes too. espeak-ng speaking the
// same text in one go is the measure.
TEST_F(SpeechSendTest, SpeechKeepsThePausesOfTheSameTextSpokenWhole) {
  std::string text;
  const char* const subjects[] = {"The river", "A small bird", "My neighbour", "The old clock", "Every morning the bus"};
  const char* const endings[] = {"runs past the mill.", "sings at dawn.", "waits by the gate.", "was heard again."};
  for (const char* subject : subjects) {
    for (const char* ending : endings) text += std::string(subject) + " " + ending + " ";
    text.back() = '\n';
    text += "\n";
  }
  window.Settings().TSM = 1;
  window.Settings().TSMScale = 200000;
  window.Settings().CompressPauses = 1;
  window.Settings().CompressPausePercent = 90000;
  window.Settings().MinPauseMS = 100;
  SendAudio({PcFile("story.txt", text)});
  ASSERT_TRUE(CardHas("story.mp3")) << ::testing::PrintToString(prompter.Texts());

  const std::string spoken = temp.Write("reference.txt", text + "\r\nEnd of file.");
  const std::string reference = temp / "reference.wav";
  platform::ProcessOptions options;
  options.quiet = true;
  options.searchPath = true;
  ASSERT_EQ(platform::RunProcess({"espeak-ng", "-v", "en-us", "-s", "175", "-w", reference, "-f", spoken}, 60000,
                                 options),
            0);
  const int expected = CountPauses(reference, 0.3);
  const int pauses = CountPauses(OnCard("story.mp3"), 0.3);
  ASSERT_GE(expected, 15) << "a pause after most of the 20 sentences";
  EXPECT_GE(pauses * 10, expected * 8) << pauses << " pauses of 0.3 s or more, espeak-ng has " << expected;
  // A paragraph's pause is longer than a sentence's, also where a piece ends the paragraph.
  const int expectedLong = CountPauses(reference, 0.45), longPauses = CountPauses(OnCard("story.mp3"), 0.45);
  ASSERT_GE(expectedLong, 4) << "a longer pause after each paragraph";
  EXPECT_GE(longPauses, expectedLong) << longPauses << " pauses of 0.45 s or more, espeak-ng has " << expectedLong;
  // Spoken at the voice's own rate, not twice as fast.
  const double seconds = Measure(OnCard("story.mp3")).seconds, whole = Measure(reference).seconds;
  EXPECT_GT(seconds, whole * 0.85) << seconds << " s against " << whole << " s";
  EXPECT_LT(seconds, whole * 1.3) << seconds << " s against " << whole << " s";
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
  prompter.Answer(core::PromptResult::Cancel);
  SendAudio({a, b});
  ASSERT_EQ(prompter.Texts(), std::vector<std::string>{"Error converting text to audio."});
  EXPECT_EQ(prompter.Messages()[0].options.buttons, core::PromptButtons::OkCancel);
  EXPECT_EQ(CardFiles(), std::vector<std::string>{}) << "Cancel stops the batch";
}

TEST_F(SpeechSendTest, OnlySpeakableDocumentsAreSpoken) {
  // A web page goes as text even in a Send Audio.
  std::string page = PcFile("page.htm", "<p>Hello</p>");
  SendAudio({page});
  EXPECT_FALSE(CardHas("page.mp3"));
  EXPECT_TRUE(CardHas("page.txt")) << ::testing::PrintToString(CardFiles());
}

// Books and PDF documents are read aloud like any document: their text,
// some two minutes of it, becomes a recording on the card.
TEST_F(SpeechSendTest, AnEpubBookAndAPdfAreSpokenIntoRecordings) {
  const std::string fixtures = std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/";
  const std::string book = temp / "pc/book.epub", letter = temp / "pc/letter.PDF";
  fs::create_directories(temp / "pc");
  fs::copy_file(fixtures + "mill.epub", book);
  fs::copy_file(fixtures + "mill.pdf", letter);
  SendAudio({book, letter});
  EXPECT_TRUE(prompter.Texts().empty()) << ::testing::PrintToString(prompter.Texts());
  for (const char* name : {"book.mp3", "letter.mp3"}) {
    ASSERT_TRUE(CardHas(name)) << name << " " << ::testing::PrintToString(CardFiles());
    const Recording r = Measure(OnCard(name));
    EXPECT_GT(r.seconds, 60) << name << ": the whole text, not its title alone";
    EXPECT_GT(r.rms, 0.02) << name;
  }
  EXPECT_TRUE(TempLeftovers().empty()) << ::testing::PrintToString(TempLeftovers());
}

// A PDF behind a password cannot be spoken: the user hears why in one box,
// whose Cancel stops the batch and whose OK goes on with the next file.
TEST_F(SpeechSendTest, APdfBehindAPasswordSaysSoInOneBox) {
  for (const core::PromptResult answer : {core::PromptResult::Cancel, core::PromptResult::Ok}) {
    SCOPED_TRACE(answer == core::PromptResult::Cancel ? "Cancel" : "OK");
    const std::string letter = temp / "pc/secret.pdf";
    fs::create_directories(temp / "pc");
    fs::copy_file(std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/letter-password.pdf", letter,
                  fs::copy_options::overwrite_existing);
    const std::string next = PcFile("next.txt", "Spoken after the letter.");
    prompter.Clear();
    prompter.Answer(answer);
    SendAudio({letter, next});
    const std::vector<std::string> said = prompter.Texts();
    ASSERT_EQ(said.size(), 1u) << ::testing::PrintToString(said);
    EXPECT_NE(said[0].find("'" + letter + "' is protected by a password"), std::string::npos) << said[0];
    EXPECT_FALSE(CardHas("secret.mp3"));
    EXPECT_EQ(CardHas("next.mp3"), answer == core::PromptResult::Ok);
    EXPECT_TRUE(fs::exists(letter));
  }
}

TEST_F(SpeechSendTest, SendAudioWithoutTheQuilletSaysSoAndQueuesNothing) {
  ASSERT_EQ(QlCard({"detach", card}), 0);
  window.CheckDeviceConnection();
  ASSERT_FALSE(window.IsConnected());
  prompter.Clear();
  SendAudio({PcFile("a.txt", "Hello.")});
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"The Quillet must be connected to use this feature."});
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


// The real start-up steps, but the synthesiser's library cannot be loaded.
// The window it serves is made after it, so the real steps bind on first use.
class WithoutSpeech : public app::StartupComponents {
 public:
  app::CQLUI* window = nullptr;

  bool LoadDeviceLibrary(int& missingEntry) override { return Real().LoadDeviceLibrary(missingEntry); }
  bool InitializeDevice() override { return Real().InitializeDevice(); }
  bool CreateBrailleTranslator() override { return Real().CreateBrailleTranslator(); }
  bool SetBrailleTable(const std::string& tablePath) override { return Real().SetBrailleTable(tablePath); }
  void ReleaseBrailleTranslator() override { Real().ReleaseBrailleTranslator(); }
  bool CreateAudioEngine() override { return Real().CreateAudioEngine(); }
  bool StartAudioTransport() override { return Real().StartAudioTransport(); }
  bool LoadSpeech() override { return false; }
  uint32_t StartSpeech() override { return 1; }
  void SpeechStarted() override {}
  void SetAudioWorkingFolder(const std::string& folder) override { Real().SetAudioWorkingFolder(folder); }
  uint32_t IsConnected() override { return Real().IsConnected(); }
  int DeviceErrorNumber() override { return Real().DeviceErrorNumber(); }

 private:
  app::LibraryStartup& Real() {
    if (!real_) real_ = std::make_unique<app::LibraryStartup>(window->Device(), window->Engines(), nullptr);
    return *real_;
  }
  std::unique_ptr<app::LibraryStartup> real_;
};

// Without the synthesiser the program still starts and sends; Send Audio
// says, for its document, that the synthesiser is missing, and sends nothing.
TEST_F(SpeechSendTest, WithoutTheSynthesiserSendAudioSaysSoAndAPlainSendStillWorks) {
  WithoutSpeech startup;
  core::ScriptedPrompter told;
  app::CQLUI noSpeech(utilities, told, &startup);
  startup.window = &noSpeech;
  testing_support::FakeView paper;
  noSpeech.SetView(&paper);
  noSpeech.Settings().Load(store, utilities.GetTempFolder());
  ASSERT_TRUE(noSpeech.InitializeComponents()) << ::testing::PrintToString(told.Texts());
  ASSERT_TRUE(noSpeech.IsConnected());
  told.Clear();

  const std::string story = PcFile("story.txt", "A short story.\n");
  told.Answer(core::PromptResult::Ok);
  paper.pcSelection = {story};
  noSpeech.OnCommand(res::ID_SEND_AUDIO);
  ASSERT_EQ(told.Texts().size(), 1u) << ::testing::PrintToString(told.Texts());
  EXPECT_EQ(told.Texts()[0], "The speech synthesizer TNE is not available.\n\nUnable to load TNE.");
  EXPECT_FALSE(CardHas("story.mp3"));

  told.Clear();
  paper.pcSelection = {story};
  noSpeech.SendSelection();
  EXPECT_TRUE(noSpeech.SendOrQueueBatch(true, false, false, false, nullptr)) << ::testing::PrintToString(told.Texts());
  EXPECT_TRUE(CardHas("story.txt"));
  EXPECT_TRUE(told.Texts().empty()) << ::testing::PrintToString(told.Texts());
}

}  // namespace
}  // namespace window_test
