// qll end to end: the launcher as a real process reacting to simulated cards
// (qlcard attach/detach) and to volume changes fed through its test FIFO,
// with the real ql or a stand-in that records how it was started.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e/ql/QlRun.h"
#include "platform/SingleInstance.h"

using e2e::QlSandbox;
using e2e::WaitUntil;
using testing_support::QlCard;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

struct Proc {
  int pid = 0;
  int ppid = 0;
  char state = '?';
};

// The processes whose parent is `parent`, from /proc.
std::vector<Proc> ChildrenOf(int parent) {
  std::vector<Proc> children;
  DIR* dir = opendir("/proc");
  if (!dir) return children;
  while (dirent* e = readdir(dir)) {
    int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::string stat = TempDir::Read("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 >= stat.size()) continue;
    Proc p;
    p.pid = pid;
    p.state = stat[close + 2];
    p.ppid = std::atoi(stat.c_str() + close + 4);
    if (p.ppid == parent) children.push_back(p);
  }
  closedir(dir);
  return children;
}

// Whether the process watches the folder with inotify: the launcher does so
// once its other sources are up and before it looks at anything, so a card
// attached or a volume mounted afterwards is never missed.
bool WatchesFolder(int pid, const std::string& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return false;
  char inode[32];
  snprintf(inode, sizeof inode, "ino:%llx ", static_cast<unsigned long long>(st.st_ino));
  std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* dir = opendir(fds.c_str());
  if (!dir) return false;
  bool found = false;
  while (dirent* e = readdir(dir)) {
    char target[256];
    ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0 || std::string(target, static_cast<size_t>(n)) != "anon_inode:inotify") continue;
    std::string info = TempDir::Read("/proc/" + std::to_string(pid) + "/fdinfo/" + e->d_name);
    if (info.find(inode) != std::string::npos) found = true;
  }
  closedir(dir);
  return found;
}

// A launcher run for one test; ended (with whatever it started) afterwards.
class Launcher {
 public:
  explicit Launcher(const std::string& program) { pid_ = platform::StartProcess({program}); }
  ~Launcher() {
    std::vector<Proc> children = ChildrenOf(pid_);
    kill(pid_, SIGTERM);
    if (!platform::WaitForProcess(pid_, 5000)) platform::KillProcess(pid_);
    for (const Proc& c : children) kill(c.pid, SIGKILL);
  }
  int Pid() const { return pid_; }
  // Ready once it watches the folder of attached cards.
  bool WaitReady() const {
    const std::string cards = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/quillet-transfer/cards";
    return WaitUntil([&] { return WatchesFolder(pid_, cards); }, 10000);
  }
  bool Running() { return !platform::WaitForProcess(pid_, 0).has_value(); }

 private:
  int pid_ = -1;
};

// A process started by the test, ended with it.
struct Started {
  explicit Started(const std::vector<std::string>& argv) : pid(platform::StartProcess(argv)) {}
  ~Started() { platform::KillProcess(pid); }
  int pid;
};

std::string Stage(const std::string& name) { return std::string(QUILLET_STAGE_DIR) + "/" + name; }

bool TransferRunning() { return platform::IsInstanceRunning(platform::kTransferInstanceName); }

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// With the real ql --------------------------------------------------------------

TEST(QllTest, AttachingTheQuilletStartsQlWithinTwoSecondsAndRemovingItEndsThatQl) {
  QlSandbox box;
  std::string card = box.Dir() / "card";
  ASSERT_EQ(QlCard({"create", card}), 0);
  Launcher qll(Stage("qll"));
  ASSERT_TRUE(qll.WaitReady());
  ASSERT_FALSE(TransferRunning());

  ASSERT_EQ(QlCard({"attach", card}), 0);
  EXPECT_TRUE(WaitUntil(TransferRunning, 2000)) << "ql did not start within 2 s";
  EXPECT_TRUE(box.WaitForLog("NOTES <folder>")) << "the started ql found the card\n" << box.Log();
  EXPECT_FALSE(std::filesystem::exists(box.Dir() / "data/OVR/Quillet Transfer/qll.log"))
      << "a release version of ql writes no log";

  // A run that began with the Quillet ends when it is removed: the launcher
  // told it, and reaped it.
  ASSERT_EQ(QlCard({"detach", card}), 0);
  EXPECT_TRUE(WaitUntil([] { return !TransferRunning(); }, 30000)) << box.Log();
  EXPECT_TRUE(WaitUntil([&] { return ChildrenOf(qll.Pid()).empty(); }, 10000)) << "ql left as a zombie";
  EXPECT_TRUE(qll.Running());
}

TEST(QllTest, AQuilletComingAndGoingWhileQlRunsIsToldToIt) {
  QlSandbox box;
  e2e::FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog("device list: <Quillet not connected>")) << box.Log();
  Launcher qll(Stage("qll"));
  ASSERT_TRUE(qll.WaitReady());
  std::string card = box.Dir() / "card";
  ASSERT_EQ(QlCard({"create", card}), 0);

  ASSERT_EQ(QlCard({"attach", card}), 0);
  EXPECT_TRUE(box.WaitForLog("NOTES <folder>")) << box.Log();
  ASSERT_EQ(QlCard({"detach", card}), 0);
  EXPECT_TRUE(WaitUntil([&] { return Count(box.Log(), "device list: <Quillet not connected>") >= 2; })) << box.Log();
  EXPECT_FALSE(first.ExitCode(0).has_value()) << "a ql started without the Quillet stays";
}

TEST(QllTest, AHundredAttachAndDetachCyclesLeaveNoZombieAndOneLauncher) {
  QlSandbox box;
  e2e::FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog("device list: <Quillet not connected>")) << box.Log();
  Launcher qll(Stage("qll"));
  ASSERT_TRUE(qll.WaitReady());
  std::string card = box.Dir() / "card";
  ASSERT_EQ(QlCard({"create", card}), 0);

  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(QlCard({"attach", card}), 0);
    ASSERT_EQ(QlCard({"detach", card}), 0);
  }
  // Every ql the launcher started has ended and been reaped.
  EXPECT_TRUE(WaitUntil([&] { return ChildrenOf(qll.Pid()).empty(); }, 60000))
      << ChildrenOf(qll.Pid()).size() << " children left";
  // The card came at least once, and the last word ql had was its removal.
  EXPECT_TRUE(box.WaitForLog("NOTES <folder>")) << box.Log();
  EXPECT_TRUE(WaitUntil([&] {
    std::string log = box.Log();
    return log.rfind("device list: <Quillet not connected>") > log.rfind("NOTES <folder>");
  })) << box.Log();
  EXPECT_TRUE(qll.Running());
  EXPECT_EQ(platform::RunProcess({Stage("qll")}, 10000), 0) << "a second launcher ends at once";
  EXPECT_TRUE(qll.Running()) << "and leaves the first one watching";
  EXPECT_FALSE(first.ExitCode(0).has_value());
}

// With a stand-in for ql ---------------------------------------------------------

// A program folder of its own: the launcher and the device library beside a
// stand-in ql whose version asks for the log.
class StandInFixture : public testing::Test {
 protected:
  StandInFixture() : record_("QLL_TEST_RECORD", box.Dir() / "record.txt") {
    folder = box.Dir() / "program";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(Stage("qll"), folder + "/qll");
    std::filesystem::copy_file(Stage("DvLink.so"), folder + "/DvLink.so");
    std::filesystem::copy_file(FAKE_QL, folder + "/ql");
  }
  std::string Record() const { return TempDir::Read(box.Dir() / "record.txt"); }
  std::string LogText() const { return TempDir::Read(LogPath()); }
  std::string LogPath() const { return box.Dir() / "data/OVR/Quillet Transfer/qll.log"; }

  QlSandbox box;
  std::string folder;

 private:
  ScopedEnv record_;
};

TEST_F(StandInFixture, AQuilletArrivingStartsQlAndTheLogTellsWhy) {
  box.Dir().Write("data/OVR/Quillet Transfer/qll.log", "an old run\r\n");
  Launcher qll(folder + "/qll");
  ASSERT_TRUE(qll.WaitReady());
  ASSERT_TRUE(WaitUntil([&] { return !std::filesystem::exists(LogPath()); })) << "each run begins a fresh log";

  std::string card = std::filesystem::canonical(box.AttachCard()).string();
  ASSERT_TRUE(WaitUntil([&] { return Record() == "\n"; })) << Record();
  EXPECT_TRUE(WaitUntil([&] { return LogText().find("AutoPlay") != std::string::npos; })) << LogText();
  const std::string log = LogText();
  const std::string tail =
      ": Device arrival\r\n"
      "Device type: logical volume\r\n"
      "Volume = " + card + "\r\n"
      "Change affects entire drive.\r\n"
      "Logical volume is not a network volume.\r\n"
      "QLT is not running, and device is connected.\r\n"
      "QLT was started successfully.\r\n"
      "AutoPlay of " + card + " is left to the desktop: it offers no per-drive cancel.\r\n";
  EXPECT_EQ(log.rfind("\r\nDevice Change at ", 0), 0u) << log;
  EXPECT_NE(log.find(tail), std::string::npos) << log;

  // Now ql runs: the removal is told to it.
  ASSERT_EQ(QlCard({"detach", card}), 0);
  EXPECT_TRUE(WaitUntil([&] { return Record() == "\n/devchange\n"; })) << Record();
  EXPECT_TRUE(WaitUntil([&] { return Count(LogText(), "QLT is running, informing it of device change.\r\n") == 1; }))
      << LogText();
}

TEST_F(StandInFixture, AQuilletAlreadyThereAtStartStartsQlOnceWithoutALogLine) {
  box.AttachCard();
  Launcher qll(folder + "/qll");
  ASSERT_TRUE(qll.WaitReady());
  ASSERT_TRUE(WaitUntil(TransferRunning, 10000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Record(), "\n");
  EXPECT_EQ(LogText(), "");
}

TEST_F(StandInFixture, AMediumArrivingAndLeavingIsToldWithItsVolume) {
  const std::string fifo = box.Dir() / "feed";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ScopedEnv feedEnv("QLL_EVENT_FEED", fifo);
  Started firstQl({folder + "/ql"});
  ASSERT_TRUE(WaitUntil(TransferRunning, 10000));
  Launcher qll(folder + "/qll");
  ASSERT_TRUE(qll.WaitReady());
  int feed = -1;
  ASSERT_TRUE(WaitUntil([&] { return (feed = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 10000));
  const std::string volume = "/media/me/Disc: été 1";
  const std::string lines = "arrival volume media " + volume + "\nremoval volume media " + volume +
                            "\nremoval volume media\narrival port\n";
  ASSERT_EQ(write(feed, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  close(feed);

  // Each change is a ql of its own, started without waiting: they may run
  // in either order (ql asks the device and the folder itself).
  EXPECT_TRUE(WaitUntil([&] { return Count(LogText(), "Device Change at") == 4; })) << LogText();
  EXPECT_TRUE(WaitUntil([&] { return Count(Record(), "\n") == 3; })) << Record();
  EXPECT_EQ(Count(Record(), "\n/mediachange\t" + volume + "\n"), 1u) << Record();
  EXPECT_EQ(Count(Record(), "\n/mediachange\t!" + volume + "\n"), 1u) << Record();
  EXPECT_TRUE(WaitUntil([&] { return ChildrenOf(qll.Pid()).empty(); })) << "both were reaped";
  EXPECT_EQ(Count(Record(), "\n"), 3u) << "a medium without a volume and a port start nothing\n" << Record();
  EXPECT_EQ(Count(LogText(), "Change affects media only.\r\n"), 3u) << LogText();
  EXPECT_EQ(Count(LogText(), "QLT"), 0u) << "media changes have no decision lines";
}

TEST_F(StandInFixture, AVolumeReallyMountedAndUnmountedIsToldToTheRunningQl) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
  // A mount namespace of this test's own: nobody else on the machine sees
  // the volumes, and they vanish with the test.
  if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no private mount namespace here";
  // /media is where the desktop shows the volumes users mount.
  ASSERT_EQ(mount("qlltest", "/media", "tmpfs", 0, "size=1m,mode=0755"), 0) << strerror(errno);
  const std::string volume = "/media/QLL STICK: été";
  ASSERT_EQ(mkdir(volume.c_str(), 0755), 0);
  Started firstQl({folder + "/ql"});
  ASSERT_TRUE(WaitUntil(TransferRunning, 10000));
  Launcher qll(folder + "/qll");
  ASSERT_TRUE(qll.WaitReady());

  // ramfs: the desktop hides tmpfs mounts as the system's own.
  ASSERT_EQ(mount("qlltest", volume.c_str(), "ramfs", 0, nullptr), 0) << strerror(errno);
  EXPECT_TRUE(WaitUntil([&] { return Record() == "\n/devchange\n"; }, 10000)) << Record();
  ASSERT_EQ(umount(volume.c_str()), 0) << strerror(errno);
  EXPECT_TRUE(WaitUntil([&] { return Record() == "\n/devchange\n/devchange\n"; }, 10000)) << Record();
  const std::string log = LogText();
  EXPECT_NE(log.find(": Device arrival\r\nDevice type: logical volume\r\nVolume = " + volume +
                     "\r\nChange affects entire drive.\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(": Device removal complete\r\nDevice type: logical volume\r\nVolume = " + volume), std::string::npos)
      << log;
  umount("/media");
}

}  // namespace
