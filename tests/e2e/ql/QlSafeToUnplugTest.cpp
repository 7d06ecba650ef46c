// The end of a send, as the user hears it: "Safe to unplug the Quillet." on
// the status line only once the card has been flushed, and a card pulled
// before that costs no source file.
#include <gtest/gtest.h>

#include "QlRun.h"

using e2e::FirstInstance;
using e2e::QlSandbox;

namespace {

constexpr char kWindowUp[] = "device list: ";
constexpr char kSafe[] = "Safe to unplug the Quillet.";

// The last status line of the log holds the words.
bool LastStatusSays(const std::string& log, const std::string& words) {
  size_t start = log.rfind("status: ");
  if (start == std::string::npos) return false;
  return log.substr(start, log.find('\n', start) - start).find(words) != std::string::npos;
}

TEST(QlSafeToUnplugTest, TheStatusLineSaysSafeToUnplugAfterTheSentFilesAreListed) {
  QlSandbox box;
  std::string card = box.AttachCard();
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::string a = box.Dir().Write("pc/report.txt", "hello\n");
  EXPECT_EQ(box.Run({"/q", "/del", a}), 0) << box.Log();
  ASSERT_TRUE(box.WaitForLog(kSafe)) << box.Log();
  const std::string log = box.Log();
  // The batch was flushed and read back before the source went and the
  // words were said; the list after the send already shows the file.
  EXPECT_LT(log.find("report.txt"), log.rfind(kSafe)) << log;
  EXPECT_TRUE(LastStatusSays(log, kSafe)) << "nothing covers it afterwards: " << log;
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(card + "/report.txt"));
}

TEST(QlSafeToUnplugTest, ACardPulledBeforeTheFlushIsNeverCalledSafe) {
  QlSandbox box;
  std::string card = box.AttachCard();
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog(kWindowUp)) << box.Log();
  std::string a = box.Dir().Write("pc/report.txt", "hello\n");
  ASSERT_EQ(testing_support::QlCard({"fault", card, "--remove-before-flush"}), 0);
  EXPECT_EQ(box.Run({"/del", a}), 1) << box.Log();
  ASSERT_TRUE(box.WaitForLog("did not confirm")) << box.Log();
  EXPECT_EQ(box.Log().find(kSafe), std::string::npos) << box.Log();
  EXPECT_TRUE(std::filesystem::exists(a)) << "the source stays";
}

TEST(QlSafeToUnplugTest, ACommandLineSendWhoseCardLeavesBeforeTheFlushEndsWithOne) {
  QlSandbox box;
  std::string card = box.AttachCard();
  std::string a = box.Dir().Write("pc/docs/a.txt", "a\n");
  std::string b = box.Dir().Write("pc/docs/b.mp3", std::string(200000, 'b'));
  ASSERT_EQ(testing_support::QlCard({"fault", card, "--remove-before-flush"}), 0);
  std::string output;
  EXPECT_EQ(box.RunCapturing({"/q", "/del", box.Dir() / "pc/docs"}, output), 1) << box.Log();
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(b));
  // Each file that is not known to be whole on the card is named, even in quiet mode.
  EXPECT_NE(output.find(": " + a + "\n"), std::string::npos) << output;
  EXPECT_NE(output.find(": " + b + "\n"), std::string::npos) << output;
  // Nothing half written carries a real name.
  if (std::filesystem::exists(card + "/docs/b.mp3")) {
    EXPECT_EQ(std::filesystem::file_size(card + "/docs/b.mp3"), 200000u);
  }
}

}  // namespace
