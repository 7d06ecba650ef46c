// The launcher's log file and its host on this machine: starting ql by
// argument vector, the device check, the log in a folder not made yet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "launcher/LauncherLog.h"
#include "launcher/SystemHost.h"
#include "platform/Process.h"
#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

// Append creates the file when it is not there, and Reset removes it rather than emptying it. The
// next Append therefore begins a new file holding only "third".
TEST(LauncherLogTest, AppendsBytesAsTheyAreAndResetBeginsAFreshLog) {
  TempDir dir;
  launcher::LauncherLog log(dir / "qll.log");
  log.Append("\r\nfirst");
  log.Append(" second\r\n");
  EXPECT_EQ(TempDir::Read(dir / "qll.log"), "\r\nfirst second\r\n") << "no line break added, nothing truncated";
  struct stat st {};
  ASSERT_EQ(stat((dir / "qll.log").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "the log is the user's own";
  log.Reset();
  EXPECT_FALSE(std::filesystem::exists(dir / "qll.log"));
  log.Append("third");
  EXPECT_EQ(TempDir::Read(dir / "qll.log"), "third");
}

TEST(LauncherLogTest, ALogPastItsLimitMovesAsideSoTheDiskHoldsAtMostTwice) {
  TempDir dir;
  // The second argument is the limit in bytes for one file. A line such as "connection 299\r\n" is
  // 16 bytes, so six of them, 96 bytes, fit below 100. The 300 lines overrun the limit many times,
  // and each move replaces the older qll.log.1.
  launcher::LauncherLog log(dir / "qll.log", 100);
  for (int i = 0; i < 300; ++i) log.Append("connection " + std::to_string(i) + "\r\n");
  const std::string now = TempDir::Read(dir / "qll.log"), before = TempDir::Read(dir / "qll.log.1");
  EXPECT_LE(now.size(), 100u);
  EXPECT_LE(before.size(), 100u);
  EXPECT_NE(now.find("connection 299\r\n"), std::string::npos) << "the newest lines are kept";
  EXPECT_EQ(before.substr(before.size() - 2), "\r\n") << "lines are moved whole";
}

// A path below a regular file fails to open whatever rights the user has, so the test does not
// depend on file permissions. Neither Append nor Reset may throw or touch the file in the way.
TEST(LauncherLogTest, ALogThatCannotBeOpenedDropsTheText) {
  TempDir dir;
  dir.Write("file", "x");
  launcher::LauncherLog log(dir / "file/qll.log");  // below a file: never openable
  log.Append("lost");
  log.Reset();
  EXPECT_EQ(TempDir::Read(dir / "file"), "x");
}

class SystemHostTest : public testing::Test {
 protected:
  // A stand-in ql that writes its arguments, one a line, beside itself.
  std::string MakeFakeQl(const std::string& folder) {
    // printf repeats its format for each argument, so an argument split at a space would show as
    // two lines. "$0" is the path the script was started by, which puts the result next to it.
    return dir.Write(folder + "/ql", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n");
  }
  TempDir dir;
  // Process ids handed to the host's callback. Whoever receives one has to wait for that process.
  std::vector<int> started;
};

TEST_F(SystemHostTest, StartsQlFromItsFolderWithTheArgumentsAsTheyAre) {
  std::string folder = dir / "Program Files: ü";
  std::string ql = MakeFakeQl("Program Files: ü");
  // The script has to be executable to be started directly.
  chmod(ql.c_str(), 0755);
  launcher::SystemHost host(folder, dir / "log", [this](int pid) { started.push_back(pid); });
  ASSERT_TRUE(host.StartTransfer({"/mediachange", "!/media/me/a b;$(touch x)"}));
  ASSERT_EQ(started.size(), 1u);
  // The script runs on its own after StartTransfer returns. Waiting for it reaps the process and
  // also makes sure the .args file is complete before it is read.
  EXPECT_EQ(platform::WaitForProcess(started[0], 10000), 0);
  EXPECT_EQ(TempDir::Read(ql + ".args"), "/mediachange\n!/media/me/a b;$(touch x)\n");
  EXPECT_FALSE(std::filesystem::exists(folder + "/x")) << "no shell ever reads the path";
}

// Covers a folder without ql and an empty folder name. In both the start reports failure and the
// callback is not called, so no process id is left to wait for.
TEST_F(SystemHostTest, AMissingQlIsAFailedStartAndNothingToReap) {
  launcher::SystemHost host(dir.Path(), dir / "log", [this](int pid) { started.push_back(pid); });
  EXPECT_FALSE(host.StartTransfer({}));
  EXPECT_TRUE(started.empty());
  launcher::SystemHost nowhere("", dir / "log", [this](int pid) { started.push_back(pid); });
  EXPECT_FALSE(nowhere.StartTransfer({}));
  EXPECT_TRUE(started.empty());
}

// A file of the right name that cannot be loaded and a folder that does not exist give the same
// answer: not connected, without an error reaching the caller. The callback may be null here
// because nothing is started.
TEST_F(SystemHostTest, WithoutTheDeviceLibraryNoQuilletIsConnected) {
  dir.Write("DvLink.so", "not a library");
  launcher::SystemHost host(dir.Path(), dir / "log", nullptr);
  EXPECT_FALSE(host.IsDeviceConnected());
  launcher::SystemHost empty(dir / "none", dir / "log", nullptr);
  EXPECT_FALSE(empty.IsDeviceConnected());
}

TEST_F(SystemHostTest, TheLogMakesTheUserDataFolderOnFirstUse) {
  launcher::SystemHost host(dir.Path(), dir / "data/OVR/Quillet Transfer/qll.log", nullptr);
  host.AppendLog("line\r\n");
  EXPECT_EQ(TempDir::Read(dir / "data/OVR/Quillet Transfer/qll.log"), "line\r\n");
  const std::string time = host.TimeOfDay();
  // Eight characters with colons at 2 and 5, as in "14:03:07". The size check is fatal because the
  // two lines after it index into the text.
  ASSERT_EQ(time.size(), 8u);
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
}

}  // namespace
