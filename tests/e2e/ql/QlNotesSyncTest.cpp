// Notes kept alike with real processes: a note sent to the Quillet, changed
// there while the Quillet was away from the PC, comes back to the PC when the
// Quillet is attached again and synchronising on connection is on.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "QlRun.h"

using e2e::FirstInstance;
using e2e::QlSandbox;
namespace fs = std::filesystem;

namespace {

TEST(QlNotesSyncTest, ANoteChangedOnTheQuilletComesBackToThePcOnTheNextConnection) {
  QlSandbox box;
  box.Dir().Write("config/OVR/Quillet Transfer/settings.ini", "[Settings]\nSyncOnConnect=1\nSounds=0\n");
  FirstInstance first(box);
  ASSERT_TRUE(box.WaitForLog("device list: <Quillet not connected>")) << box.Log();
  const std::string card = box.AttachCard();
  EXPECT_EQ(box.Run({"/devchange"}), 0);
  ASSERT_TRUE(box.WaitForLog("NOTES <folder>")) << box.Log();

  const std::string note = box.Dir().Write("pc/notes/todo.txt", "buy milk\n");
  const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(note, hourAgo);
  EXPECT_EQ(box.Run({"/qlfolder", "\\NOTES", note}), 0) << box.Log();
  ASSERT_TRUE(box.WaitForLog("status: Sent 1 file.")) << box.Log();
  ASSERT_TRUE(fs::exists(card + "/NOTES/todo.txt"));

  // Away from the PC, the note is changed on the Quillet.
  testing_support::QlCard({"detach", card});
  EXPECT_EQ(box.Run({"/devchange"}), 0);
  ASSERT_TRUE(e2e::WaitUntil([&] {
    std::string log = box.Log();
    return log.rfind("device list: <Quillet not connected>") > log.find("status: Sent 1 file.");
  })) << box.Log();
  std::ofstream(card + "/NOTES/todo.txt", std::ios::binary | std::ios::trunc) << "buy milk and bread\n";
  fs::last_write_time(card + "/NOTES/todo.txt", fs::file_time_type::clock::now());

  testing_support::QlCard({"attach", card});
  EXPECT_EQ(box.Run({"/devchange"}), 0);
  EXPECT_TRUE(box.WaitForLog("note synchronization: todo.txt to ")) << box.Log();
  EXPECT_TRUE(e2e::WaitUntil([&] { return testing_support::TempDir::Read(note) == "buy milk and bread\n"; }))
      << box.Log();
  EXPECT_EQ(testing_support::TempDir::Read(card + "/NOTES/todo.txt"), "buy milk and bread\n");
  EXPECT_FALSE(first.ExitCode(0).has_value()) << "the window goes on";
}

}  // namespace
