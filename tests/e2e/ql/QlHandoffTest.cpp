// Two instances of ql: the second hands its work to the first and ends with
// the first's answer.
#include <csignal>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "QlRun.h"
#include "platform/HandoffSocket.h"

using e2e::FirstInstance;
using e2e::QlSandbox;

namespace {

// The window is up once its device list has been shown.
constexpr char kWindowUp[] = "device list: ";

TEST(QlHandoffTest, ASecondStartBringsTheWindowToTheFront) {
  QlSandbox box;
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  EXPECT_EQ(box.Run({}), 0);
  EXPECT_TRUE(box.WaitForLog("window: brought to the front"));
  // ExitCode(0) polls without waiting, and an empty result means that the process is still
  // running.
  EXPECT_FALSE(first.ExitCode(0).has_value()) << "the first instance stays";
}

// The card is attached only after the window has logged that no Quillet is connected, so the
// folder list awaited below must come from a later look at the device.
TEST(QlHandoffTest, DevchangeMakesTheFirstInstanceLookForTheDevice) {
  QlSandbox box;
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog("device list: <Quillet not connected>")) << box.Log();
  std::string card = box.AttachCard();
  EXPECT_EQ(box.Run({"/devchange"}), 0);
  EXPECT_TRUE(box.WaitForLog("NOTES <folder>")) << box.Log();
  EXPECT_TRUE(box.WaitForLog("free, ")) << "the space line shows the card";
}

TEST(QlHandoffTest, HandedFilesReachTheCardAndTheSecondEndsWithZero) {
  QlSandbox box;
  std::string card = box.AttachCard();
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::string a = box.Dir().Write("pc/a.txt", "hello\n");
  // The backslash path given to /qlfolder counts from the root of the card: \Books becomes Books
  // under the card's folder.
  EXPECT_EQ(box.Run({"/q", "/qlfolder", "\\Books", a}), 0) << box.Log();
  EXPECT_TRUE(std::filesystem::exists(card + "/Books/a.txt"));
}

// Names must cross from one process to the other byte for byte. With /del a name that was split or
// trimmed on the way would cost the user a different file, so the test places real files exactly
// where such a mistake would lead.
TEST(QlHandoffTest, HandedNamesArriveExactlyAsGivenAndDeleteTouchesNothingElse) {
  QlSandbox box;
  std::string card = box.AttachCard();
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::string victim = box.Dir().Write("pc/victim.txt", "victim\n");
  std::string trail = box.Dir().Write("pc/trail.txt", "trail\n");
  std::string odd = box.Dir().Write("pc/line\nfeed.txt", "odd\n");
  // This is one name with a line feed in the middle. Split there, its second half would be the
  // full path of victim.txt, which exists and would be sent and deleted.
  std::string cut = box.Dir() / "pc/nonexistent\n" + victim;
  // The space added to the second name points past trail.txt unless someone trims it. Neither name
  // exists as given, so the run has to end with 1.
  EXPECT_EQ(box.Run({"/q", "/del", cut, trail + " "}, 20000), 1) << box.Log();
  EXPECT_TRUE(std::filesystem::exists(victim));
  EXPECT_TRUE(std::filesystem::exists(trail));
  EXPECT_FALSE(std::filesystem::exists(card + "/victim.txt"));
  EXPECT_FALSE(std::filesystem::exists(card + "/trail.txt"));
  // The opposite case: here the name with the line feed is a real file, so it must be sent and its
  // source removed.
  EXPECT_EQ(box.Run({"/q", "/del", odd}, 20000), 0) << box.Log();
  EXPECT_FALSE(std::filesystem::exists(odd)) << "a name with a line feed is handed whole";
}

TEST(QlHandoffTest, AHandOffWhileAnotherShowsAMessageWaitsItsTurn) {
  QlSandbox box;
  std::string card = box.AttachCard();
  // The first message box of the first instance stays open three seconds.
  FirstInstance first(box, "hold=3000:ok");
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::string odd = box.Dir().Write("pc/picture.xyz", "?");
  // Start returns at once, which is needed here because this process gets its answer only after
  // the message box has closed.
  int holder = box.Start({odd});  // the library refuses it: a message box opens
  // Once the message is in the log the box is open, so the next hand-off falls within the three
  // seconds it is held.
  ASSERT_TRUE(box.WaitForLog("message: ")) << box.Log();
  std::string a = box.Dir().Write("pc/a.txt", "hello\n");
  EXPECT_EQ(box.Run({"/del", a}), 0) << box.Log();
  EXPECT_TRUE(std::filesystem::exists(card + "/a.txt")) << "sent once the other hand-off was done";
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_EQ(platform::WaitForProcess(holder, 30000), 1) << "the refused file was not sent";
}

// Five processes hand over one file apiece while writes to the card are slowed down, so later ones
// arrive with earlier work still under way. All are started before the first is waited for;
// running them one after another would not make them queue.
TEST(QlHandoffTest, SecondInstancesDuringASlowHandOffAreEachSentInTurn) {
  QlSandbox box;
  std::string card = box.AttachCard();
  box.Dir().Write("config/OVR/Quillet Transfer/settings.ini", "[Settings]\nSounds=0\n");
  testing_support::QlCard({"fault", card, "--slow-write", "300"});
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::vector<int> pids;
  std::vector<std::string> sources;
  for (int i = 0; i < 5; ++i) {
    sources.push_back(box.Dir().Write("pc/f" + std::to_string(i) + ".txt", std::string(300000, 'x')));
    pids.push_back(box.Start({"/q", "/del", "/qlfolder", "\\Turn", sources.back()}));
    // The pause spaces the starts out so that the hand-offs come in one by one rather than in a
    // single burst.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    auto code = platform::WaitForProcess(pids[i], 60000);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(*code, 0) << "instance " << i << " was refused or sent nothing";
    EXPECT_TRUE(std::filesystem::exists(card + "/Turn/f" + std::to_string(i) + ".txt")) << i;
    EXPECT_FALSE(std::filesystem::exists(sources[i])) << "its /del applied to its own file";
  }
}

// The first hand-off mixes a good file with one that is refused, and the message is answered with
// cancel. If keepme.txt stayed in the list, the second hand-off would take it along and its /del
// would remove a file that was given without /del.
TEST(QlHandoffTest, ACancelledHandOffLeavesNothingForTheNextOnesDelete) {
  QlSandbox box;
  std::string card = box.AttachCard();
  FirstInstance first(box, "cancel");
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::string keep = box.Dir().Write("pc/keepme.txt", "keep\n");
  std::string odd = box.Dir().Write("pc/x.xyz", "?");
  EXPECT_EQ(box.Run({"/qlfolder", "\\GA", keep, odd}), 1) << box.Log();
  std::string disposable = box.Dir().Write("pc/disposable.txt", "gone\n");
  EXPECT_EQ(box.Run({"/del", "/qlfolder", "\\GB", disposable}), 0) << box.Log();
  EXPECT_TRUE(std::filesystem::exists(keep)) << "someone else's /del deleted it";
  EXPECT_FALSE(std::filesystem::exists(card + "/GA/keepme.txt"));
  EXPECT_TRUE(std::filesystem::exists(card + "/GB/disposable.txt"));
}

// Opening a FIFO for reading blocks until something opens it for writing, and nothing here does. A
// hang would show as a run without an exit code after 20 seconds, and the plain file sent next
// shows that the window still works.
TEST(QlHandoffTest, AFifoHandedDirectlyIsRefusedAndTheWindowGoesOn) {
  QlSandbox box;
  std::string card = box.AttachCard();
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::filesystem::create_directories(box.Dir() / "pc");
  std::string pipe = box.Dir() / "pc/pipe.txt";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(box.Run({"/q", pipe}, 20000), 1) << "refused, not hung in open()";
  std::string a = box.Dir().Write("pc/a.txt", "hello\n");
  EXPECT_EQ(box.Run({"/q", a}, 20000), 0);
  EXPECT_TRUE(std::filesystem::exists(card + "/a.txt"));
}

// Resident memory of a process in KiB.
long ResidentKiB(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // The label is six characters long; stol skips the blanks after it and stops at the unit, so
    // "VmRSS:   5120 kB" gives 5120.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

TEST(QlHandoffTest, TextsOfClosedConnectionsDoNotStayInMemory) {
  QlSandbox box;
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  // An ASSERT inside the lambda leaves only the lambda, not the test. The client lives for one
  // pass of the loop, so its list is left behind without a request to send it.
  auto storeAndLeave = [&](int count) {
    const std::string list(1 << 20, 'x');  // one MiB, stored and never sent
    for (int i = 0; i < count; ++i) {
      platform::HandoffClient client;
      ASSERT_TRUE(client.Connect(box.RuntimeFolder() + "/QuilletTransferWndClass"));
      ASSERT_EQ(client.Send({platform::kFileList, 0, 0, list}), 1u);
    }
  };
  // The first five lists let the allocator grow to its working size before the measurement, so
  // that this growth is not counted as a leak.
  storeAndLeave(5);  // the heap settles
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  long before = ResidentKiB(first.Pid());
  storeAndLeave(40);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  long after = ResidentKiB(first.Pid());
  // Forty lists of 1 MiB would add about 40960 KiB if they were kept. The limit of 12288 KiB
  // leaves room for ordinary heap movement and still catches that.
  EXPECT_LT(after - before, 12 * 1024) << "40 MiB of lists were kept: " << before << " KiB -> " << after << " KiB";
  EXPECT_FALSE(first.ExitCode(0).has_value());
}

// Each case gets a fresh sandbox, brings the first instance into one state and then signals it.
// Besides 0 and a pid, busy can return -1 when its state was not reached, and the ASSERT_GE below
// stops the test on that.
TEST(QlHandoffTest, SigtermEndsTheWindowAsCloseDoesFromAnyState) {
  struct Case {
    std::string name;
    std::string answers;
    std::function<int(QlSandbox&, const std::string& card)> busy;  // starts something; its pid or 0
  };
  const Case cases[] = {
      {"idle", "", [](QlSandbox&, const std::string&) { return 0; }},
      {"a message box open", "hold=60000:ok",
       [](QlSandbox& box, const std::string&) {
         int pid = box.Start({box.Dir().Write("pc/picture.xyz", "?")});
         return box.WaitForLog("message: ") ? pid : -1;
       }},
      {"a send running", "",
       [](QlSandbox& box, const std::string& card) {
         testing_support::QlCard({"fault", card, "--slow-write", "500"});
         int pid = box.Start({"/q", box.Dir().Write("pc/big.txt", std::string(4 << 20, 'x'))});
         // No log line is awaited here; the pause gives the 4 MiB send time to get under way on
         // the slowed card.
         std::this_thread::sleep_for(std::chrono::milliseconds(1500));
         return pid;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QlSandbox box;
    std::string card = box.AttachCard();
    FirstInstance first(box, c.answers);
    ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
    int second = c.busy(box, card);
    ASSERT_GE(second, 0) << box.Log();
    kill(first.Pid(), SIGTERM);
    // The box in the second case is held for 60 seconds, so ending within 8 means that the signal
    // did not wait for its answer.
    EXPECT_EQ(first.ExitCode(8000), 0) << "SIGTERM did not end ql";
    EXPECT_NE(testing_support::TempDir::Read(box.SettingsPath()).find("Sounds="), std::string::npos)
        << "the settings were saved";
    EXPECT_FALSE(std::filesystem::exists(card + "/big.txt")) << "a stopped send leaves no half file";
    // Only the end of the second process is required, not its exit code, since its hand-off was
    // cut short.
    if (second > 0) {
      EXPECT_TRUE(platform::WaitForProcess(second, 10000).has_value());
    }
  }
}

TEST(QlHandoffTest, FiftySecondInstancesAtOnceAllEndAndTheFirstStays) {
  QlSandbox box;
  std::string card = box.AttachCard();
  box.Dir().Write("config/OVR/Quillet Transfer/settings.ini", "[Settings]\nSounds=0\n");  // no waiting for sounds
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::string a = box.Dir().Write("pc/a.txt", "hello\n");
  std::vector<int> pids;
  // The remainder of i by 3 picks the kind of start: 17 send the file, 17 report a device change
  // and 16 have no arguments. The sends leave out /del, so they can share one source, which is
  // still there for the last run.
  for (int i = 0; i < 50; ++i) pids.push_back(box.Start(i % 3 == 0 ? std::vector<std::string>{"/q", a}
                                                        : i % 3 == 1 ? std::vector<std::string>{"/devchange"}
                                                                     : std::vector<std::string>{}));
  for (int pid : pids) {
    auto code = platform::WaitForProcess(pid, 120000);
    ASSERT_TRUE(code.has_value()) << "a second instance hangs";
    // In this crowd a run may end with 2 as well as 0; 1, the code of a failed send in the tests
    // above, is not accepted.
    EXPECT_TRUE(*code == 0 || *code == 2) << "a hand-off that sent nothing ended with " << *code;
  }
  EXPECT_FALSE(first.ExitCode(0).has_value());
  EXPECT_EQ(box.Run({"/q", a}), 0) << "the first instance still answers";
}

// With no first instance running, the process sends the files itself. The folder's own name is
// kept on the card, so pc/docs/a/b.txt arrives as docs/a/b.txt.
TEST(QlCommandLineSendTest, AFolderIsSentToTheCardAndTheRunEndsWithZero) {
  QlSandbox box;
  std::string card = box.AttachCard();
  box.Dir().Write("pc/docs/a/b.txt", "b\n");
  EXPECT_EQ(box.Run({"/q", box.Dir() / "pc/docs"}), 0) << box.Log();
  EXPECT_TRUE(std::filesystem::exists(card + "/docs/a/b.txt"));
}

TEST(QlCommandLineSendTest, WithoutACardTheFileIsQueuedAndTheRunEndsWithZero) {
  QlSandbox box;
  std::string a = box.Dir().Write("pc/a.txt", "hello\n");
  EXPECT_EQ(box.Run({"/q", a}), 0) << box.Log();
  // The queue holds a full copy of the file below the sandbox's data folder.
  EXPECT_EQ(testing_support::TempDir::Read(box.Dir() / "data/OVR/Quillet Transfer/pending/a.txt"), "hello\n");
  EXPECT_TRUE(std::filesystem::exists(a)) << "the source stays";
}

}  // namespace
