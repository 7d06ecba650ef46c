// Long texts spoken through TNE on its worker processes: the recording must
// be the one the engine makes alone, workers must never outlive an output,
// and a failing worker must give an error rather than a hang.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineTestAudio.h"
#include "device/TneLoader.h"
#include "support/TempDir.h"

using device::TneLoader;
using engine_tests::StagedCommonFolder;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// Sentences of the size the program hands over (it cuts a document into
// pieces of at most 512 characters after a sentence end).
std::string Piece(int n) {
  static const char* sentences[] = {
      "The reader opened the book at the first chapter and began to listen. ",
      "Rain fell on the station roof for most of the afternoon! ",
      "Would the train arrive before the last light faded over the hills? ",
      "Numbers such as 3.14, 42 and 1999 are read as a listener expects. ",
      "She wrote the notes by hand, then sent them to the small device in her pocket. ",
  };
  std::string text = "Piece " + std::to_string(n) + ". ";
  for (int i = 0; text.size() < 420; ++i) text += sentences[(n + i) % 5];
  return text;
}

std::vector<std::string> Pieces(int count) {
  std::vector<std::string> pieces;
  for (int i = 0; i < count; ++i) pieces.push_back(Piece(i));
  return pieces;
}

std::vector<int16_t> Samples(const std::string& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) return {};
  std::vector<int16_t> samples(static_cast<size_t>(info.frames));
  samples.resize(static_cast<size_t>(sf_read_short(file, samples.data(), info.frames)));
  sf_close(file);
  return samples;
}

// The speech library's output drifts a little from call to call (the same
// text spoken twice in one process differs by a few samples), so recordings
// are compared by length and by content: the loudness envelope of each few
// seconds of `expected` must be found in `actual` near the same place, which
// fails when pieces are missing, repeated or out of order.
testing::AssertionResult SameSpeech(const std::vector<int16_t>& expected, const std::vector<int16_t>& actual) {
  if (expected.empty()) return testing::AssertionFailure() << "nothing to compare with";
  // Within 1 %, or a tenth of a second for short texts.
  const double allowed = std::max(0.01 * static_cast<double>(expected.size()), 2205.0);
  if (std::fabs(static_cast<double>(actual.size()) - static_cast<double>(expected.size())) > allowed) {
    return testing::AssertionFailure() << actual.size() << " samples against " << expected.size();
  }
  constexpr size_t kFrame = 220;  // 10 ms at the speech library's 22050 Hz
  auto envelope = [](const std::vector<int16_t>& samples) {
    std::vector<double> frames(samples.size() / kFrame);
    for (size_t f = 0; f < frames.size(); ++f) {
      double sum = 0;
      for (size_t i = f * kFrame; i < (f + 1) * kFrame; ++i) sum += double(samples[i]) * samples[i];
      frames[f] = std::sqrt(sum / kFrame);
    }
    return frames;
  };
  const auto a = envelope(expected), b = envelope(actual);
  auto correlation = [&](size_t at, long shift, size_t length) {
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < length; ++i) {
      double x = a[at + i], y = b[static_cast<size_t>(static_cast<long>(at + i) + shift)];
      sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
    }
    double n = static_cast<double>(length);
    double va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    return va > 0 && vb > 0 ? (sab - sa * sb / n) / std::sqrt(va * vb) : 0.0;
  };
  constexpr size_t kWindow = 300;  // three seconds
  constexpr long kSearch = 40;     // how far the drift may move in one window
  long drift = 0;
  size_t windows = 0, matched = 0;
  for (size_t at = 0; at + kWindow <= a.size(); at += kWindow) {
    double best = -1;
    long bestShift = drift;
    for (long shift = drift - kSearch; shift <= drift + kSearch; ++shift) {
      long start = static_cast<long>(at) + shift;
      if (start < 0 || static_cast<size_t>(start) + kWindow > b.size()) continue;
      double c = correlation(at, shift, kWindow);
      if (c > best) best = c, bestShift = shift;
    }
    ++windows;
    // Speech in place correlates above 0.95 (a little less where a piece
    // ends inside the window), other speech below 0.5.
    if (best > 0.7) {
      ++matched;
      drift = bestShift;
    }
  }
  if (matched * 10 < windows * 9) {
    return testing::AssertionFailure() << "only " << matched << " of " << windows
                                       << " stretches of speech are found in place";
  }
  return testing::AssertionSuccess();
}

// The worker processes of this test program, zombies included (a worker
// that was not reaped counts).
std::vector<pid_t> Workers() {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (!proc) return found;
  while (dirent* entry = readdir(proc)) {
    pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    char state = 0;
    long parent = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &parent) != 2) continue;
    if (parent == getpid() && line.substr(open + 1, close - open - 1) == "tne-worker") found.push_back(pid);
  }
  closedir(proc);
  return found;
}

class TneWorkersTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tne.Load(StagedCommonFolder()));
    ASSERT_EQ(tne.Startup(), TNE_OK);
  }
  void TearDown() override {
    tne.Shutdown();
    EXPECT_TRUE(Workers().empty()) << "a worker outlived the test";
  }

  // A step of a speaking session: a text to speak, or (when rate is set) new
  // settings written through the engine first.
  struct Step {
    std::string text;
    int rate = 0;
    int pitch = TNE_PITCH_DEFAULT;
    const char* voice = TNE_VOICE_DEFAULT;
  };

  // Speaks the steps into a new file with at most `workers` worker processes
  // (0: all in this process); gives the samples. `seen` receives how many
  // workers ran before the output was closed.
  std::vector<int16_t> Speak(const std::string& name, const std::vector<Step>& steps, const char* workers,
                             size_t* seen = nullptr) {
    ScopedEnv limit("TNE_WORKERS", workers);
    const std::string path = dir / name;
    EXPECT_EQ(tne.OpenOutput(path), TNE_OK);
    for (const Step& step : steps) {
      if (step.rate) {
        TneSpeechSettings settings{};
        std::strncpy(settings.voice, step.voice, sizeof settings.voice - 1);
        settings.rate = step.rate;
        settings.pitch = step.pitch;
        EXPECT_EQ(tne.WriteSettings(settings), TNE_OK);
      } else {
        EXPECT_EQ(tne.Speak(step.text), TNE_OK);
      }
    }
    if (seen) *seen = Workers().size();
    bytesBeforeClose = std::filesystem::file_size(path);
    EXPECT_EQ(tne.CloseOutput(), TNE_OK);
    EXPECT_TRUE(Workers().empty()) << "closing the output ends the workers";
    return Samples(path);
  }

  static std::vector<Step> Texts(const std::vector<std::string>& texts) {
    std::vector<Step> steps;
    for (const auto& text : texts) steps.push_back({text});
    return steps;
  }

  TempDir dir;
  ScopedEnv config{"XDG_CONFIG_HOME", dir / "config"};
  TneLoader tne;
  uintmax_t bytesBeforeClose = 0;  // of the last output Speak made
  const size_t cores = static_cast<size_t>(sysconf(_SC_NPROCESSORS_ONLN));
};

TEST_F(TneWorkersTest, WorkersGiveTheRecordingTheEngineMakesAlone) {
  std::string longText;
  for (const auto& piece : Pieces(12)) longText += piece;
  struct Case {
    const char* name;
    std::vector<std::string> texts;
    bool usesWorkers;
  };
  const Case cases[] = {
      {"one piece stays in this process", Pieces(1), false},
      {"two pieces", Pieces(2), true},
      {"many pieces", Pieces(15), true},
      {"one long text in a single call", {longText}, true},
      {"short texts and empty ones", {"Yes.", "", "No.", "Maybe, 3.14!", ""}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto alone = Speak("alone.wav", Texts(c.texts), "0");
    size_t workers = 0;
    const auto shared = Speak("shared.wav", Texts(c.texts), "", &workers);
    EXPECT_TRUE(SameSpeech(alone, shared));
    if (c.texts.size() > 10) {
      // The speech reaches the file piece by piece, not all at the close:
      // the caller's progress means something and memory stays bounded.
      EXPECT_GT(bytesBeforeClose * 2, shared.size() * sizeof(int16_t));
    }
    if (c.usesWorkers) {
      EXPECT_GE(workers, 1u);
      EXPECT_LE(workers, cores) << "one worker a core at most";
    } else {
      EXPECT_EQ(workers, 0u);
    }
  }
}

TEST_F(TneWorkersTest, TheComparisonSeesPiecesOutOfOrder) {
  auto swapped = Pieces(5);
  std::swap(swapped[1], swapped[3]);
  const auto inOrder = Speak("in-order.wav", Texts(Pieces(5)), "0");
  EXPECT_FALSE(SameSpeech(inOrder, Speak("swapped.wav", Texts(swapped), "0")));
  EXPECT_FALSE(SameSpeech(inOrder, Speak("short.wav", Texts(Pieces(4)), "0")));
}

TEST_F(TneWorkersTest, SettingsReachTheWorkers) {
  const auto normal = Speak("normal.wav", Texts(Pieces(6)), "");

  // Settings written through the engine, also in the middle of an output.
  const Step fast{"", 350, 70, "en-gb-scotland"};
  const Step slow{"", 120, 20, TNE_VOICE_DEFAULT};
  std::vector<Step> steps = {fast};
  for (const auto& piece : Pieces(4)) steps.push_back({piece});
  steps.push_back(slow);
  for (const auto& piece : Pieces(3)) steps.push_back({piece});
  const auto alone = Speak("alone.wav", steps, "0");
  const auto shared = Speak("shared.wav", steps, "");
  EXPECT_TRUE(SameSpeech(alone, shared));

  // Settings the engine reads again from its file after start-up.
  dir.Write("config/OVR/TNE/tne.ini", "[Speech]\nVoice=en-us\nRate=400\nPitch=90\n");
  ASSERT_EQ(tne.AfterStartup(), TNE_OK);
  const auto reread = Speak("reread.wav", Texts(Pieces(6)), "");
  EXPECT_TRUE(SameSpeech(Speak("reread-alone.wav", Texts(Pieces(6)), "0"), reread));
  EXPECT_LT(reread.size(), normal.size() * 3 / 4) << "the faster rate of the file is used";
}

TEST_F(TneWorkersTest, AWorkerKilledMidwayGivesAnErrorNotAHang) {
  const std::string path = dir / "killed.wav";
  ASSERT_EQ(tne.OpenOutput(path), TNE_OK);
  const auto pieces = Pieces(8);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(tne.Speak(pieces[i]), TNE_OK);
  const auto workers = Workers();
  ASSERT_FALSE(workers.empty());
  for (pid_t pid : workers) kill(pid, SIGKILL);

  int32_t first = TNE_OK;
  for (int i = 4; i < 8 && first == TNE_OK; ++i) first = tne.Speak(pieces[i]);
  const int32_t closed = tne.CloseOutput();
  // The failure is told once: by the speaking call that met it, or else by
  // the close.
  EXPECT_EQ(first == TNE_OK ? closed : first, TNE_ERROR_SYNTHESIS);
  if (first != TNE_OK) {
    EXPECT_EQ(closed, TNE_OK);
  }
  EXPECT_TRUE(Workers().empty()) << "the other workers are ended and every one reaped";

  // The next output starts afresh.
  EXPECT_TRUE(SameSpeech(Speak("after-alone.wav", Texts(Pieces(3)), "0"), Speak("after.wav", Texts(Pieces(3)), "")));
}

TEST_F(TneWorkersTest, ClosingEarlyLeavesNoWorkerAndNoFile) {
  // The program gives up on a recording by deleting the file and closing
  // the output: the speech still in the workers is dropped.
  const std::string path = dir / "cancelled.wav";
  ASSERT_EQ(tne.OpenOutput(path), TNE_OK);
  for (const auto& piece : Pieces(6)) ASSERT_EQ(tne.Speak(piece), TNE_OK);
  ASSERT_FALSE(Workers().empty());
  std::filesystem::remove(path);
  EXPECT_EQ(tne.CloseOutput(), TNE_OK);
  EXPECT_TRUE(Workers().empty());
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().filename(), "config") << "a stray file is left";
  }

  // A shut-down with an output open finishes it into a whole file.
  const std::string open = dir / "left-open.wav";
  ASSERT_EQ(tne.OpenOutput(open), TNE_OK);
  for (const auto& piece : Pieces(6)) ASSERT_EQ(tne.Speak(piece), TNE_OK);
  ASSERT_EQ(tne.Shutdown(), TNE_OK);
  EXPECT_TRUE(Workers().empty());
  ASSERT_EQ(tne.Startup(), TNE_OK);
  EXPECT_TRUE(SameSpeech(Speak("whole.wav", Texts(Pieces(6)), "0"), Samples(open)));
}

}  // namespace
