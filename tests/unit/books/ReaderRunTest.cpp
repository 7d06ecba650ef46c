// Running the reader: exit codes, time-outs in whole steps, the tick every
// third step, Cancel, a hung reader killed, and arguments that no shell sees.
#include "books/ReaderRun.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "support/TempDir.h"

namespace {

using testing_support::TempDir;

// Counts the calls of the wait; cancels at a chosen step.
class CountingWait : public books::ReaderWaitHost {
 public:
  int keepAlive = 0;
  int ticks = 0;
  int cancelAt = -1;  // the KeepAlive call (from 1) that reports Cancel
  bool KeepAlive() override { return ++keepAlive != cancelAt; }
  void Tick() override { ++ticks; }
};

class ReaderRunTest : public testing::Test {
 protected:
  // A stand-in reader: a shell script with `body`.
  std::string Script(const std::string& body) {
    std::string path = temp_.Write("reader-" + std::to_string(++scripts_), "#!/bin/sh\n" + body + "\n");
    chmod(path.c_str(), 0700);
    return path;
  }
  // A reader that records its process id and then never ends.
  std::string HangingReader() { return Script("echo $$ > '" + PidFile() + "'\nexec sleep 60"); }
  std::string PidFile() const { return temp_ / "pid"; }
  bool IsRunning(int pid) const { return kill(pid, 0) == 0 || errno != ESRCH; }
  int RecordedPid() const { return std::stoi(TempDir::Read(PidFile())); }

  TempDir temp_;
  int scripts_ = 0;
};

TEST_F(ReaderRunTest, TheExitCodeOfAReaderThatEndsInTime) {
  struct Case {
    const char* body;
    int expected;
  } cases[] = {{"exit 0", 0}, {"exit 1", 1}, {"exit 2", 2}, {"sleep 0.3; exit 0", 0}, {"kill -9 $$", 128 + 9}};
  for (const Case& c : cases) {
    CountingWait wait;
    EXPECT_EQ(books::RunAndWait({Script(c.body)}, 10000, &wait, 100), c.expected) << c.body;
  }
}

TEST_F(ReaderRunTest, AReaderThatCannotStartGivesMinusOne) {
  EXPECT_EQ(books::RunAndWait({temp_ / "no-such-reader"}, 10000, nullptr, 100), -1);
  std::string notExecutable = temp_.Write("plain", "#!/bin/sh\nexit 0\n");
  EXPECT_EQ(books::RunAndWait({notExecutable}, 10000, nullptr, 100), -1);
}

TEST_F(ReaderRunTest, AHungReaderIsKilledAfterWholeStepsWithATickEveryThirdStep) {
  struct Case {
    uint32_t timeoutMs;
    int steps;  // with steps of 100 ms: 250 waits two, below 100 none
  } cases[] = {{700, 7}, {250, 2}, {99, 0}};
  for (const Case& c : cases) {
    std::remove(PidFile().c_str());
    CountingWait wait;
    EXPECT_EQ(books::RunAndWait({HangingReader()}, c.timeoutMs, &wait, 100), -1) << c.timeoutMs;
    EXPECT_EQ(wait.keepAlive, c.steps) << c.timeoutMs;
    EXPECT_EQ(wait.ticks, c.steps / 3) << c.timeoutMs;
    // It may not have come as far as writing its id when no step was waited.
    if (TempDir::Read(PidFile()).empty()) continue;
    EXPECT_FALSE(IsRunning(RecordedPid())) << "a reader past its time-out must not go on writing the work files";
  }
}

TEST_F(ReaderRunTest, CancelStopsAWaitWithoutTimeOutAndEndsTheReader) {
  CountingWait wait;
  wait.cancelAt = 3;
  EXPECT_EQ(books::RunAndWait({HangingReader()}, books::kNoTimeout, &wait, 100), -1);
  EXPECT_EQ(wait.keepAlive, 3);
  for (int i = 0; i < 50 && TempDir::Read(PidFile()).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(IsRunning(RecordedPid()));
}

TEST_F(ReaderRunTest, BookPathsReachTheReaderAsSingleArgumentsUntouched) {
  // Names users have: blanks, quotes, a ";" and "$(...)" that a shell would run.
  const std::string book = temp_ / "Book \"One\"; $(touch pwned) é/ncc.html";
  const std::string base = temp_ / "work dir/QLDTBConv";
  const std::string out = temp_ / "args";
  std::string reader = Script("for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out + "'");
  struct Case {
    std::vector<std::string> argv;
    std::string expected;
  } cases[] = {
      {books::NavigationRequest(reader, book, base), book + "\n/qln\n" + base + "\n"},
      {books::TextRequest(reader, book, base), book + "\n/qln\n" + base + "\n/qltext\n"},
      {books::RangeRequest(reader, book, base, 1, 12), book + "\n/qln\n" + base + "\n/qlstart\n1\n/qlthrough\n12\n"},
      {books::TitleRequest(reader, book, base), book + "\n/qlt\n" + base + "\n"},
      {books::PreviewTextRequest(reader, book, base), book + "\n/qln\n" + base + "\n/qltext\n16\n"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(books::RunAndWait(c.argv, 10000, nullptr, 100), 0);
    EXPECT_EQ(TempDir::Read(out), c.expected);
  }
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(ReaderRunTest, RemovingTheSendFilesLeavesThePreviewsAndMissingOnesAlone) {
  books::ReaderFiles files{temp_ / "QLDTBConv"};
  for (const std::string& f : {files.Navigation(), files.Index(), files.Text(), files.Audio()}) temp_.Write(std::filesystem::path(f).filename(), "x");
  std::string preview = temp_.Write("QLDTBConv_title.txt", "title");
  files.RemoveSendFiles();
  files.RemoveSendFiles();  // again, with nothing left
  for (const std::string& f : {files.Navigation(), files.Index(), files.Text(), files.Audio()}) EXPECT_FALSE(std::filesystem::exists(f)) << f;
  EXPECT_TRUE(std::filesystem::exists(preview));
}

}  // namespace
