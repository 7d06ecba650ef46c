// The pending queue's folder tree: where copies go, how they are written,
// what clearing keeps, and the queue dialog's list and button rules.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "send/PendingQueue.h"
#include "send/QueueDialogModel.h"
#include "support/TempDir.h"

using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

TEST(PendingQueueTest, DeviceFoldersBecomePendingSubfolders) {
  struct Case { std::string device; bool ok; std::string sub; };
  const Case cases[] = {
      {"", true, ""},
      {"\\", true, ""},
      {"\\Docs", true, "Docs"},
      {"\\Books\\Fiction", true, "Books/Fiction"},
      {"Books\\Fiction", true, "Books/Fiction"},
      {"Books/Fiction/", true, "Books/Fiction"},
      {"\\\\Books\\\\Fiction\\\\", true, "Books/Fiction"},
      {"Livres\\Été：1", true, "Livres/Été：1"},
      {"..\\..\\etc", false, ""},
      {"\\Books\\..\\..", false, ""},
      {"\\Books\\.", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    // The result starts as junk so that a refused path has to clear it and an empty folder has to
    // set it.
    std::string sub = "junk";
    EXPECT_EQ(send::PendingSubfolder(c.device, sub), c.ok);
    EXPECT_EQ(sub, c.sub);
  }
}

TEST(PendingQueueTest, MakePendingFoldersMakesEveryLevelAndRefusesFilesAndEscapes) {
  TempDir dir;
  std::string pending = dir / "pending";
  fs::create_directories(pending);
  EXPECT_TRUE(send::MakePendingFolders(pending, "\\Books\\Fiction"));
  EXPECT_TRUE(fs::is_directory(pending + "/Books/Fiction"));
  EXPECT_TRUE(send::MakePendingFolders(pending, "Books/Fiction")) << "levels that exist are fine";
  // Notes is now a plain file, so the first level of \Notes\Old cannot be a folder and the call
  // has to give up.
  dir.Write("pending/Notes", "a file where a folder should be");
  EXPECT_FALSE(send::MakePendingFolders(pending, "\\Notes\\Old"));
  EXPECT_FALSE(send::MakePendingFolders(pending, "\\..\\outside"));
  EXPECT_FALSE(fs::exists(dir / "outside"));
  // A link inside the queue is never followed out of it.
  fs::create_directories(dir / "elsewhere");
  fs::create_directory_symlink(dir / "elsewhere", pending + "/Linked");
  EXPECT_FALSE(send::MakePendingFolders(pending, "\\Linked\\Deep"));
  EXPECT_FALSE(fs::exists(dir / "elsewhere/Deep"));
}

// Members are built in the order they are declared, so dir has to stay first: the other two take
// their paths from it. SetUp creates pending but not work, so CopyIntoQueue meets a work folder
// that does not exist yet.
class QueueCopyTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string pending = dir / "pending";
  std::string work = dir / "incoming";
  void SetUp() override { fs::create_directories(pending); }
};

TEST_F(QueueCopyTest, ACopyIsWholeWritableAndTheLaterOfTwoNamesWins) {
  std::string first = dir.Write("pc/a/report.txt", "first\n");
  std::string second = dir.Write("pc/b/report.txt", "second\n");
  chmod(first.c_str(), 0444);
  std::string error;
  ASSERT_TRUE(send::CopyIntoQueue(first, pending, work, error)) << error;
  struct stat st;
  ASSERT_EQ(stat((pending + "/report.txt").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR) << "a read-only source gives a writable copy";
  // The second source has the same file name in another folder, so this copy lands on the first
  // one and replaces it.
  ASSERT_TRUE(send::CopyIntoQueue(second, pending, work, error)) << error;
  EXPECT_EQ(TempDir::Read(pending + "/report.txt"), "second\n");
  EXPECT_EQ(TempDir::Read(first), "first\n") << "the source stays where it was";
  // is_empty throws on a missing path, so this line also needs the copy to have created work.
  EXPECT_TRUE(fs::is_empty(work)) << "no temporary copy is left behind";
  EXPECT_EQ(send::FolderEntries(pending), std::vector<std::string>{"report.txt"});
}

TEST_F(QueueCopyTest, AFailedCopySaysWhyAndLeavesNothingHalfWritten) {
  std::string error;
  EXPECT_FALSE(send::CopyIntoQueue(dir / "pc/missing.txt", pending, work, error));
  EXPECT_NE(error.find("No such file"), std::string::npos) << error;

  std::string source = dir.Write("pc/locked.txt", "secret\n");
  if (geteuid() != 0) {  // root reads everything
    chmod(source.c_str(), 0);
    EXPECT_FALSE(send::CopyIntoQueue(source, pending, work, error));
    EXPECT_NE(error.find("Permission denied"), std::string::npos) << error;
    // Reading is allowed again because the same source is used below, where the missing target
    // folder has to be the only reason to fail.
    chmod(source.c_str(), 0644);
  }
  // pc exists, because writing locked.txt created it, so this is refused for being a folder and
  // not for being missing.
  EXPECT_FALSE(send::CopyIntoQueue(dir / "pc", pending, work, error)) << "a folder is no file to queue";
  EXPECT_FALSE(send::CopyIntoQueue(source, pending + "/gone", work, error)) << "the target folder is missing";
  EXPECT_TRUE(fs::is_empty(pending));
  // When the copies fail early, work may not have been made, so its existence is asked before
  // is_empty, which would throw.
  EXPECT_TRUE(!fs::exists(work) || fs::is_empty(work));
}

TEST_F(QueueCopyTest, ClearingKeepsUnsentCopiesOrDeletesEverythingButNeverFollowsLinks) {
  dir.Write("pending/top.txt", "t");
  dir.Write("pending/Docs/report.txt", "r");
  // No file lies at either level, so Empty can only go once Deeper has gone; clearing that looked
  // one level deep would leave Empty behind.
  fs::create_directories(pending + "/Empty/Deeper");
  dir.Write("outside/keep.txt", "k");
  fs::create_directory_symlink(dir / "outside", pending + "/Link");

  send::ClearFolderTree(pending, false);
  EXPECT_TRUE(fs::exists(pending + "/Docs/report.txt"));
  EXPECT_TRUE(fs::exists(pending + "/top.txt"));
  EXPECT_FALSE(fs::exists(pending + "/Empty")) << "a folder whose copies all went disappears";

  send::ClearFolderTree(pending, true);
  EXPECT_TRUE(fs::is_empty(pending)) << "Delete empties the whole queue, loose files included";
  EXPECT_FALSE(send::HasQueuedEntries(pending));
  EXPECT_TRUE(fs::exists(dir / "outside/keep.txt")) << "a link is removed, not followed";
}

TEST_F(QueueCopyTest, TheDialogListsCopiesThenBooksAndSaysWhatStays) {
  dir.Write("pending/top.txt", "t");
  dir.Write("pending/Docs/report.txt", "r");
  dir.Write("pending/DTBS/Moby Dick/book.opf", "o");
  // The flag says whether a device is connected, and the last argument is the device folder shown
  // by FolderLine, where an empty one appears as a lone backslash.
  send::QueueDialogModel away(pending, false, "\\Old");
  std::vector<std::string> shown;
  for (const auto& item : away.Items()) shown.push_back(item.shown);
  // A copy is listed by its path with backslashes, while a book below DTBS is one line named after
  // its folder, without the book.opf in it.
  EXPECT_EQ(shown, (std::vector<std::string>{"Docs\\report.txt", "top.txt", "Talking book: Moby Dick"}));
  EXPECT_EQ(away.FolderLine(), "Quillet folder: \\Old");
  EXPECT_FALSE(away.SendNowEnabled()) << "no device, no Send Now";
  EXPECT_TRUE(away.SendAudioEnabled());
  EXPECT_EQ(away.NoteLine(), "The Quillet is not connected. 1 talking book is queued; Send Now sends it first.");

  dir.Write("pending/DTBS/Emma/ncc.html", "n");
  send::QueueDialogModel here(pending, true, "");
  EXPECT_TRUE(here.SendNowEnabled());
  EXPECT_EQ(here.FolderLine(), "Quillet folder: \\");
  EXPECT_EQ(here.NoteLine(), "2 talking books are queued; Send Now sends them first.");
  fs::remove_all(pending + "/DTBS");
  EXPECT_EQ(send::QueueDialogModel(pending, true, "").NoteLine(), "") << "nothing to add beyond the list";
}

TEST_F(QueueCopyTest, RemovingSelectedEntriesMovesTheCaretToTheEntryThatFollowed) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) dir.Write(std::string("pending/Docs/") + name, "x");
  send::QueueDialogModel model(pending, true, "");
  std::vector<std::string> failed;
  EXPECT_EQ(model.RemoveLines({1, 2}, failed), 1) << "d.txt followed b.txt and c.txt; it is now line 1";
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(model.Items().size(), 2u);
  EXPECT_FALSE(fs::exists(pending + "/Docs/b.txt"));
  EXPECT_TRUE(fs::exists(pending + "/Docs/d.txt"));
  EXPECT_EQ(model.RemoveLines({1}, failed), 0) << "the last one removed: the caret goes to the one before";
  // a.txt was the last entry, so there is no line left for the caret and the result is -1.
  EXPECT_EQ(model.RemoveLines({0}, failed), -1);
  EXPECT_FALSE(fs::exists(pending + "/Docs")) << "a folder left empty goes";
  EXPECT_TRUE(fs::exists(pending)) << "the pending folder itself stays";
}

// The first number is the files queued, the second the files asked for. Equal numbers give the
// full sentence with file or files, a smaller first number gives the "2 of 5" form, and zero has a
// sentence of its own.
TEST(PendingQueueTest, TheEndOfAQueuedBatchIsSaid) {
  EXPECT_EQ(send::QueueEndText(3, 3), "Queued 3 files for when the Quillet is connected.");
  EXPECT_EQ(send::QueueEndText(1, 1), "Queued 1 file for when the Quillet is connected.");
  EXPECT_EQ(send::QueueEndText(2, 5), "Queued 2 of 5 files.");
  EXPECT_EQ(send::QueueEndText(0, 5), "No file was queued.");
}

}  // namespace
