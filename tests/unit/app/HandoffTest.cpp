/*
 * Runs the second instance's command line against a real hand-off socket and checks its exit code
 * and the effect on the running window. The fixture's serving thread polls the server, whose
 * handler records each frame's code and passes the frame to the receiver, which acts on the window
 * and its fake view. The test's own thread plays the second instance. Tests that inspect the
 * window or the stored lists stop and join the serving thread first. The last tests do without the
 * fixture: one has no listener, the other a handler that refuses.
 */
#include "app/Handoff.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "FakeComponents.h"
#include "app/CQLUI.h"
#include "core/ScriptedPrompter.h"
#include "support/FakeView.h"
#include "support/TempDir.h"

using testing_support::FakeComponents;
using testing_support::TempDir;

namespace {

// A running instance with a window, its hand-off endpoint served by a thread
// that stands in for the window's timer.
class HandoffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.SetView(&view);
    ASSERT_TRUE(server.Listen(socket, [this](const platform::HandoffFrame& f, int id) {
      frames.push_back(f.code);
      return receiver.OnFrame(f, id);
    }));
    // Listening and serving are set up before the thread starts, so its first poll finds a
    // complete server.
    receiver.Serve(server);
    serving = std::thread([this] {
      while (!stop) {
        server.Poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  // Joining here ends the polling before the members it uses are destroyed, and a std::thread
  // destroyed while still joinable would terminate the program.
  void TearDown() override {
    stop = true;
    serving.join();
  }
  int Hand(std::vector<std::string> args) {
    app::TransferCommandLine line;
    line.Parse(args);
    return app::RunSecondInstance(line, socket);
  }

  TempDir dir;
  std::string socket = dir / "QuilletTransferWndClass";
  core::ProgramUtilities utilities;
  core::ScriptedPrompter prompter;
  FakeComponents components;
  app::CQLUI window{utilities, prompter, &components};
  testing_support::FakeView view;
  app::HandoffReceiver receiver{window};
  platform::HandoffServer server;
  std::vector<uint32_t> frames;
  std::atomic<bool> stop{false};
  std::thread serving;
};

TEST_F(HandoffTest, NoArgumentsBringsTheWindowToTheFront) {
  EXPECT_EQ(Hand({}), 0);
  // The count is raised on the serving thread, so wait for it, at most 200 times 5 ms, about a
  // second; a call that never comes then fails the check instead of hanging.
  for (int i = 0; i < 200 && view.broughtToFront == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(view.broughtToFront, 1);
  EXPECT_EQ(Hand({"/mediachange", "!"}), 0) << "no volume: treated as an empty command line";
  for (int i = 0; i < 200 && view.broughtToFront == 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(view.broughtToFront, 2);
}

TEST_F(HandoffTest, HandedFilesAreSentAndTheResultIsTheExitCode) {
  // Sending is not built in yet, so the send reports failure: exit code 1.
  EXPECT_EQ(Hand({"/q", "/qlfolder", "\\Books", "a.txt"}), 1);
  // The list and the folder must arrive before the send that uses them, and the result is asked
  // for last. The quiet switch adds no code of its own.
  EXPECT_EQ(frames, (std::vector<uint32_t>{platform::kFileList, platform::kTargetFolder, platform::kSendHanded,
                                           platform::kLastResult}));
  EXPECT_FALSE(window.Quiet()) << "the hand-off's flags are cleared afterwards";
  EXPECT_FALSE(window.HandoffInProgress());
}

TEST_F(HandoffTest, BusyWindowRefusesAndSendsNothing) {
  view.enabled = false;  // a message box is open
  EXPECT_EQ(Hand({"a.txt"}), 2);
  EXPECT_TRUE(prompter.Texts().empty()) << "nothing was sent";
}

TEST_F(HandoffTest, DeviceCheckWhileBusyIsDeferredToTheTimer) {
  view.enabled = false;
  components.deviceHandle = 5;
  EXPECT_EQ(Hand({"/devchange"}), 0);
  for (int i = 0; i < 200 && frames.empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The code is recorded before the receiver handles the frame, so only the join shows that
  // handling has finished. It also leaves the window to this thread for the timer call.
  stop = true;
  serving.join();
  // An empty thread gives TearDown something to join; joining the finished one again would throw.
  serving = std::thread([] {});
  EXPECT_EQ(window.DeviceHandle(), 0u);
  view.enabled = true;
  window.OnTimer();
  EXPECT_EQ(window.DeviceHandle(), 5u);
}

TEST_F(HandoffTest, TextsOfAConnectionGoWhenItCloses) {
  for (int i = 0; i < 20; ++i) {
    // The client lives for one round, so each of the 20 connections closes with its list stored
    // and no send requested.
    platform::HandoffClient client;
    ASSERT_TRUE(client.Connect(socket));
    ASSERT_EQ(client.Send({platform::kFileList, 0, 0, std::string(1000, 'x')}), 1u);
  }
  for (int i = 0; i < 400 && server.ConnectionCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  stop = true;
  serving.join();
  serving = std::thread([] {});
  EXPECT_EQ(server.ConnectionCount(), 0u);
  EXPECT_EQ(receiver.StoredCount(), 0u) << "lists of closed connections are kept";
}

TEST(SecondInstanceTest, NoRunningWindowSendsNothingSoFilesEndWithTwo) {
  TempDir dir;
  struct Case { std::vector<std::string> args; int code; };
  // Only files that could not be handed over give 2; a device check or an empty command line ends
  // with 0 even when nobody listens.
  const Case cases[] = {{{"a.txt"}, 2}, {{"/devchange"}, 0}, {{}, 0}};
  for (const Case& c : cases) {
    app::TransferCommandLine line;
    line.Parse(c.args);
    EXPECT_EQ(app::RunSecondInstance(line, dir / "nobody-listens"), c.code);
  }
}

TEST(SecondInstanceTest, ARefusedListIsBusyAndNoSendIsAskedFor) {
  TempDir dir;
  std::vector<uint32_t> codes;
  platform::HandoffServer server;
  ASSERT_TRUE(server.Listen(dir / "s", [&](const platform::HandoffFrame& f, int) -> std::optional<uint32_t> {
    codes.push_back(f.code);
    if (platform::HandoffAnswersAtOnce(f.code)) return 0u;  // the window refuses
    // Later codes would still be answered and recorded, so a sender that went on after the refusal
    // would show up in the list of codes.
    return f.lparam ? std::optional<uint32_t>(1u) : std::nullopt;
  }));
  std::atomic<bool> stop{false};
  std::thread serving([&] {
    while (!stop) {
      server.Poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  app::TransferCommandLine line;
  line.Parse({"a.txt"});
  EXPECT_EQ(app::RunSecondInstance(line, dir / "s"), 2);
  stop = true;
  serving.join();
  EXPECT_EQ(codes, std::vector<uint32_t>{platform::kFileList});
}

}  // namespace
