// ql as a process: the ways it runs, its exit codes and its start-up messages.
#include <gtest/gtest.h>

#include "QlRun.h"
#include "platform/SingleInstance.h"

using e2e::QlSandbox;

namespace {

TEST(QlStartupTest, ASecondInstanceWithoutAWindowToTalkToEndsWithZero) {
  QlSandbox box;
  std::filesystem::create_directories(box.RuntimeFolder());
  // A first instance that holds the lock but shows no window (a send from
  // the command line) has no hand-off endpoint.
  platform::InstanceLock first(platform::kTransferInstanceName, box.RuntimeFolder());
  ASSERT_FALSE(first.AlreadyExisted());
  EXPECT_EQ(box.Run({"/q", "a.txt"}), 0);
  EXPECT_EQ(box.Log(), "");
}

TEST(QlStartupTest, InitAndUninitEndWithZeroAndLeaveTheSettingsAlone) {
  QlSandbox box;
  const std::string settings = "[Settings]\nSounds=1\nDefFolder=E:\\Books\n";
  box.Dir().Write("config/OVR/Quillet Transfer/settings.ini", settings);
  for (const char* way : {"/init", "/uninit", "-INIT"}) {
    EXPECT_EQ(box.Run({way}), 0) << way;
    EXPECT_EQ(testing_support::TempDir::Read(box.SettingsPath()), settings) << way;
  }
}

TEST(QlStartupTest, AMissingDeviceLibraryIsReportedAndEndsWithOne) {
  QlSandbox box;
  std::string program = box.CopyProgramFolder();
  std::filesystem::remove(program + "/DvLink.so");
  EXPECT_EQ(box.Run({}), 1);
  EXPECT_EQ(box.Log(),
            "message: Quillet Transfer|Unable to load DvLink.dll.\\nplease reinstall the program.\\n\\n"
            "LoadLibrary failed.\nanswer: ok\n");
  EXPECT_FALSE(std::filesystem::exists(box.SettingsPath())) << "a failed start saves nothing";
}

}  // namespace
