// Two instances of ql: the second hands its work to the first and ends with
// the first's answer.
#include <fstream>
#include <gtest/gtest.h>

#include "QlRun.h"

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
  EXPECT_FALSE(first.ExitCode(0).has_value()) << "the first instance stays";
}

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
  EXPECT_EQ(box.Run({"/q", "/qlfolder", "\\Books", a}), 0) << box.Log();
  EXPECT_TRUE(std::filesystem::exists(card + "/Books/a.txt"));
}

TEST(QlHandoffTest, AHandOffWhileAMessageBoxIsOpenIsRefusedWithTwo) {
  QlSandbox box;
  std::string card = box.AttachCard();
  // The first message box of the first instance stays open three seconds.
  FirstInstance first(box, "hold=3000:ok");
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::string odd = box.Dir().Write("pc/picture.xyz", "?");
  int holder = box.Start({odd});  // the library refuses it: a message box opens
  ASSERT_TRUE(box.WaitForLog("message: ")) << box.Log();
  std::string a = box.Dir().Write("pc/a.txt", "hello\n");
  EXPECT_EQ(box.Run({a}), 2);
  EXPECT_FALSE(std::filesystem::exists(card + "/a.txt")) << "the busy instance sent nothing";
  EXPECT_EQ(platform::WaitForProcess(holder, 30000), 1) << "the refused file was not sent";
}

TEST(QlHandoffTest, FiftySecondInstancesAtOnceAllEndAndTheFirstStays) {
  QlSandbox box;
  std::string card = box.AttachCard();
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::string a = box.Dir().Write("pc/a.txt", "hello\n");
  std::vector<int> pids;
  for (int i = 0; i < 50; ++i) pids.push_back(box.Start(i % 3 == 0 ? std::vector<std::string>{"/q", a}
                                                        : i % 3 == 1 ? std::vector<std::string>{"/devchange"}
                                                                     : std::vector<std::string>{}));
  for (int pid : pids) {
    auto code = platform::WaitForProcess(pid, 120000);
    ASSERT_TRUE(code.has_value()) << "a second instance hangs";
    EXPECT_TRUE(*code == 0 || *code == 1 || *code == 2) << *code;
  }
  EXPECT_FALSE(first.ExitCode(0).has_value());
  EXPECT_EQ(box.Run({"/q", a}), 0) << "the first instance still answers";
}

TEST(QlCommandLineSendTest, AFolderIsSentToTheCardAndTheRunEndsWithZero) {
  QlSandbox box;
  std::string card = box.AttachCard();
  box.Dir().Write("pc/docs/a/b.txt", "b\n");
  EXPECT_EQ(box.Run({"/q", box.Dir() / "pc/docs"}), 0) << box.Log();
  EXPECT_TRUE(std::filesystem::exists(card + "/docs/a/b.txt"));
}

TEST(QlCommandLineSendTest, WithoutACardNothingIsSentAndTheRunEndsWithOne) {
  QlSandbox box;
  std::string a = box.Dir().Write("pc/a.txt", "hello\n");
  EXPECT_EQ(box.Run({"/q", a}), 1);
  EXPECT_NE(box.Log().find("The Quillet is not connected."), std::string::npos) << box.Log();
}

}  // namespace
