// The queue with real processes: a window started without the Quillet
// queues what is sent, offers it when the Quillet arrives, and sends it.
// The run that began with the Quillet ends when it is removed.
#include <filesystem>
#include <gtest/gtest.h>

#include "QlRun.h"

using e2e::FirstInstance;
using e2e::QlSandbox;
namespace fs = std::filesystem;

namespace {

// One file goes all the way through the queue: handed over with no card, copied to the pending
// folder, offered in the dialog once a card is there, delivered and cleared from the queue. The
// window must have logged the missing Quillet before the file is handed over, or the send could
// begin in another state.
TEST(QlQueueTest, FilesSentWithoutTheQuilletAreOfferedAndDeliveredWhenItArrives) {
  QlSandbox box;
  // The queue dialog is answered with Send Now.
  FirstInstance first(box, "sendnow");
  ASSERT_TRUE(box.WaitForLog("device list: <Quillet not connected>")) << box.Log();
  std::string report = box.Dir().Write("pc/report.txt", "quarterly\n");
  EXPECT_EQ(box.Run({"/qlfolder", "\\Docs", report}), 0) << box.Log();
  const std::string pending = box.Dir() / "data/OVR/Quillet Transfer/pending";
  // The pending folder mirrors the target on the card, so \Docs becomes a Docs folder inside it.
  // That is how the destination shows up again in the dialog's entry Docs\report.txt.
  ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(pending + "/Docs/report.txt"); })) << box.Log();
  EXPECT_TRUE(box.WaitForLog("status: Queued 1 file")) << box.Log();

  std::string card = box.AttachCard();
  EXPECT_EQ(box.Run({"/devchange"}), 0);
  EXPECT_TRUE(box.WaitForLog("queue dialog: Quillet folder: \\|send now on|Docs\\report.txt|")) << box.Log();
  EXPECT_TRUE(e2e::WaitUntil([&] { return fs::exists(card + "/Docs/report.txt"); })) << box.Log();
  // is_empty throws when the path is missing, so exists has to come first. The condition also
  // needs the Docs subfolder gone, not just the file in it.
  EXPECT_TRUE(e2e::WaitUntil([&] { return fs::exists(pending) && fs::is_empty(pending); })) << box.Log();
  EXPECT_TRUE(box.WaitForLog("status: Sent 1 file.")) << box.Log();
  EXPECT_TRUE(fs::exists(report)) << "the source stays where it was";
  EXPECT_FALSE(first.ExitCode(0).has_value()) << "the window goes on";
}

// The card is attached before the window starts, and this order decides the outcome: removing the
// card then ends the run with 0. The next test starts the window first and expects it to stay.
TEST(QlQueueTest, TheRunThatBeganWithTheQuilletEndsWhenItIsRemoved) {
  QlSandbox box;
  std::string card = box.AttachCard();
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog("device list: ")) << box.Log();
  testing_support::QlCard({"detach", card});
  EXPECT_EQ(box.Run({"/devchange"}), 0);
  auto code = first.ExitCode(30000);
  ASSERT_TRUE(code.has_value()) << box.Log();
  EXPECT_EQ(*code, 0);
}

TEST(QlQueueTest, ARunThatBeganWithoutTheQuilletOutlivesItsVisit) {
  QlSandbox box;
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog("device list: <Quillet not connected>")) << box.Log();
  std::string card = box.AttachCard();
  EXPECT_EQ(box.Run({"/devchange"}), 0);
  ASSERT_TRUE(box.WaitForLog("NOTES <folder>")) << box.Log();
  testing_support::QlCard({"detach", card});
  EXPECT_EQ(box.Run({"/devchange"}), 0);
  // WaitForLog would not do here, because the log has held the "not connected" line since the
  // start. The last such line must stand after the first NOTES line, which proves that the list
  // was shown again after the card had gone.
  EXPECT_TRUE(e2e::WaitUntil([&] {
    std::string log = box.Log();
    return log.rfind("device list: <Quillet not connected>") > log.find("NOTES <folder>");
  })) << box.Log();
  // Waiting a full second gives a window that wrongly decides to close the time to do so; a poll
  // with 0 could miss it.
  EXPECT_FALSE(first.ExitCode(1000).has_value()) << "the window stays";
}

}  // namespace
