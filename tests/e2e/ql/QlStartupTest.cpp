// ql as a process: the ways it runs, its exit codes and its start-up messages.
#include <gtest/gtest.h>

#include <functional>

#include "QlRun.h"
#include "platform/SingleInstance.h"

using e2e::QlSandbox;

namespace {

TEST(QlStartupTest, ASecondInstanceWithoutAWindowToTalkToSendsNothingAndSaysSo) {
  QlSandbox box;
  std::filesystem::create_directories(box.RuntimeFolder());
  // A first instance that holds the lock but shows no window (a send from
  // the command line) has no hand-off endpoint.
  platform::InstanceLock first(platform::kTransferInstanceName, box.RuntimeFolder());
  ASSERT_FALSE(first.AlreadyExisted());
  std::string output;
  EXPECT_EQ(box.RunCapturing({"/q", "a.txt"}, output), 2) << "files that were not sent are never a success";
  EXPECT_NE(output.find("busy"), std::string::npos) << output;
  EXPECT_EQ(box.RunCapturing({"/devchange"}, output), 0) << "nothing to hand, nothing lost";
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

TEST(QlStartupTest, EachStartFailureShowsItsMessageAndEndsWithOne) {
  struct Case {
    std::string name;
    std::function<void(const std::string& program, QlSandbox& box)> breakIt;
    std::string message;
  };
  const Case cases[] = {
      {"library without DV_Initialize",
       [](const std::string& program, QlSandbox&) {
         std::filesystem::copy_file(std::string(STUB_ROOT) + "/0/DvLink.so", program + "/DvLink.so",
                                    std::filesystem::copy_options::overwrite_existing);
       },
       "Unable to load DvLink.dll.\\nplease reinstall the program.\\n\\nFunction number = 0"},
      {"a device of another maker",
       [](const std::string&, QlSandbox& box) { box.AttachCard({"--maker", "Other"}); },
       "This software only operates with the Quillet device."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QlSandbox box;
    std::string program = box.CopyProgramFolder();
    c.breakIt(program, box);
    EXPECT_EQ(box.Run({}), 1);
    EXPECT_EQ(box.Log(), "message: Quillet Transfer|" + c.message + "\nanswer: ok\n");
    std::filesystem::remove(box.Dir() / "prompts.log");
    EXPECT_EQ(box.Run({"/init"}), 0) << "the init run ends with 0 all the same";
  }
}

// The engines start when first needed: without one of them the program
// starts and a plain send goes through, with no message (Send Audio names a
// missing synthesiser where it is asked for; the window tests show that).
TEST(QlStartupTest, AMissingEngineStopsNeitherTheStartNorAPlainSend) {
  const char* const missing[] = {"tne.so", "murmex.so", "qbx.so", "qbxusrev.bin"};
  for (const char* file : missing) {
    SCOPED_TRACE(file);
    QlSandbox box;
    std::string program = box.CopyProgramFolder();
    std::filesystem::remove(program + "/common/ovr/bin/" + file);
    std::string card = box.AttachCard();
    const std::string note = box.Dir().Write("pc/note.txt", "A note.\n");
    EXPECT_EQ(box.Run({"/q", note}), 0);
    EXPECT_EQ(box.Log(), "");
    EXPECT_TRUE(std::filesystem::exists(card + "/note.txt"));
  }
}

}  // namespace
