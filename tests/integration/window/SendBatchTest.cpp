// Sending batches to a simulated card: the order, the answers to failures,
// the full card, deleting sources, folders, progress and Cancel.
#include "WindowOnCard.h"

#include <algorithm>
#include <atomic>
#include <fstream>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "send/BatchEnd.h"

using core::PromptButtons;
using core::PromptResult;

namespace window_test {
namespace {

using SendBatchTest = WindowOnCard;

// While it lives, this thread obeys file modes even when run by root (the
// tests' containers run as root), so a folder of mode 0 cannot be read.
class ObeyFileModes {
 public:
  // Takes away the two capabilities that let root pass over file modes. They leave the effective
  // set alone and stay in the permitted one, which is what allows the destructor to raise them
  // again. If either call fails, active_ stays false and nothing is restored.
  ObeyFileModes() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    // Both capabilities have numbers below 32, so their bits are in the first of the two words.
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    active_ = syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~ObeyFileModes() {
    // Puts back the sets as read at the start. Without this the rest of the test program would go
    // on with fewer rights on this thread.
    if (active_) syscall(SYS_capset, &header_, saved_);
  }

 private:
  // Zeroed, so the pid in it is 0, which means the calling thread.
  __user_cap_header_struct header_{};
  // Version 3 of the interface describes 64 capabilities in two 32-bit parts, so the kernel reads
  // and writes two of these. A single one would be overrun.
  __user_cap_data_struct saved_[2]{};
  bool active_ = false;
};

// Gathers the PC files into the batch.
void Gather(app::CQLUI& window, const std::vector<std::string>& files, const std::string& folder = "") {
  // A failed ASSERT leaves this helper but not the calling test. The 1 says that the gathering
  // goes on; a file left out after OK gives 1 too.
  for (const auto& f : files) ASSERT_EQ(window.AddFileToBatch(f, folder), 1) << f;
}

TEST_F(SendBatchTest, AFailureInTheMiddleOffersOkAndCancelAndCancelStopsTheRest) {
  std::string a = PcFile("a.txt"), b = PcFile("b.txt"), c = PcFile("c.txt");
  Gather(window, {a, b, c});
  // Removed after gathering, so the failure comes in the sending, with a.txt already on the card
  // and c.txt still waiting.
  std::filesystem::remove(b);  // gone before its turn
  prompter.Answer(core::PromptResult::Cancel);
  // True although b.txt failed and c.txt was not tried: this result does not tell whether the
  // whole batch went. SendFileList() is stricter and gives false when a file was not sent.
  EXPECT_TRUE(window.SendOrQueueBatch(true, false, false, false, nullptr));
  EXPECT_TRUE(CardHas("a.txt"));
  EXPECT_FALSE(CardHas("b.txt"));
  EXPECT_FALSE(CardHas("c.txt")) << "Cancel stops the batch";
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_EQ(prompter.Messages()[0].options.buttons, core::PromptButtons::OkCancel);
  EXPECT_TRUE(window.Batch().empty());
}

TEST_F(SendBatchTest, OkAfterAFailureGoesOnAndOnlySentSourcesAreDeleted) {
  std::string a = PcFile("a.txt"), b = PcFile("b.txt"), c = PcFile("c.txt");
  // The file has to be on the card before it can be locked. Its text, "old", later shows that it
  // was not overwritten.
  std::ofstream(OnCard("b.txt")) << "old";
  ASSERT_TRUE(window.Device().LockFile("\\b.txt", 1));
  prompter.Answer(core::PromptResult::No);  // keep the locked b.txt on the device
  window.SetDeleteAfterSend(true);
  EXPECT_FALSE(window.SendFileList({a, b, c}, "")) << "b.txt was not sent: the run says so";
  EXPECT_EQ(window.NotSent(), std::vector<std::string>{b});
  EXPECT_TRUE(CardHas("a.txt") && CardHas("c.txt"));
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(c));
  EXPECT_EQ(testing_support::TempDir::Read(OnCard("b.txt")), "old");
  // The question is the one message: after a No, the file is not reported a second time as a
  // failure.
  ASSERT_EQ(prompter.Texts().size(), 1u);
  EXPECT_EQ(prompter.Texts()[0].find("already exists and is locked.\nDo you wish to replace it?") != std::string::npos, true);
  EXPECT_EQ(prompter.Messages()[0].options.defaultButton, 1) << "Enter keeps the locked file";
  EXPECT_TRUE(std::filesystem::exists(b)) << "a source that was not sent stays";
}

TEST_F(SendBatchTest, ALockedFileAnsweredYesIsReplacedAndNotLockedAgain) {
  std::string a = PcFile("a.txt", "new\n");
  std::ofstream(OnCard("a.txt")) << "old";
  ASSERT_TRUE(window.Device().LockFile("\\a.txt", 1));
  window.SetQuiet(true);  // the question is asked all the same
  prompter.Answer(core::PromptResult::Yes);
  EXPECT_TRUE(window.SendFileList({a}, ""));
  EXPECT_EQ(prompter.Texts().size(), 1u);
  // Starts at 1, so the 0 expected below must have been written by IsLocked().
  int32_t locked = 1;
  ASSERT_TRUE(window.Device().IsLocked("\\a.txt", locked));
  EXPECT_EQ(locked, 0);
  // Not compared with "new\n", since the line ends of a text file change on the way to the card.
  EXPECT_NE(testing_support::TempDir::Read(OnCard("a.txt")), "old");
}

TEST_F(SendBatchTest, AFolderIsSentWithItsTreeBelowTheCurrentDeviceFolder) {
  PcFile("docs/a/b.txt");
  PcFile("docs/top.txt");
  // The folder's own name is kept as the top level on the card: pc/docs/a/b.txt arrives as
  // docs/a/b.txt.
  std::string docs = temp / "pc/docs";
  EXPECT_TRUE(window.SendFileList({docs}, ""));
  EXPECT_TRUE(CardHas("docs/a/b.txt"));
  EXPECT_TRUE(CardHas("docs/top.txt"));
}

TEST_F(SendBatchTest, AHandedFolderGoesBelowTheNamedDeviceFolder) {
  std::string a = PcFile("a.txt");
  // The test makes neither Books nor New, so the send has to create both levels.
  EXPECT_TRUE(window.SendFileList({a}, "\\Books\\New"));
  EXPECT_TRUE(CardHas("Books/New/a.txt"));
}

// With deletion on, a source goes after its copy has been read back from the card. That is why the
// last caption here is the check, while a plain send ends with the storing of the files.
TEST_F(SendBatchTest, DeleteAfterSendRemovesTheSentSources) {
  std::string a = PcFile("a.txt");
  window.SetDeleteAfterSend(true);
  EXPECT_TRUE(window.SendFileList({a}, ""));
  EXPECT_TRUE(CardHas("a.txt"));
  EXPECT_FALSE(std::filesystem::exists(a));
  // The copy was read back first, and the progress window said so.
  EXPECT_EQ(progress.log.captions.back().rfind("Checking the files on the Quillet -- ", 0), 0u)
      << progress.log.captions.back();
}

TEST_F(SendBatchTest, ABatchOnTheCardSaysSafeToUnplugLast) {
  std::string a = PcFile("a.txt"), b = PcFile("b.txt");
  EXPECT_TRUE(window.SendFileList({a, b}, ""));
  ASSERT_FALSE(view.status.empty());
  EXPECT_EQ(view.status.back(), "Sent 2 files. Safe to unplug the Quillet.") << "the space line does not cover it";
  // A status line is not heard by itself: the end is also spoken, once.
  EXPECT_EQ(view.announced, std::vector<std::string>{"Sent 2 files. Safe to unplug the Quillet."});
  EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(SendBatchTest, ACardPulledBeforeTheFlushKeepsEverySourceAndSaysSo) {
  std::string a = PcFile("a.txt"), b = PcFile("Caf\xC3\xA9: notes.txt");
  // The card goes away when the written files are to be flushed. Both copies were made by then,
  // but nothing confirms that they are stored, so neither source may be deleted even though
  // deletion is on.
  ASSERT_EQ(QlCard({"fault", card, "--remove-before-flush"}), 0);
  window.SetDeleteAfterSend(true);
  EXPECT_FALSE(window.SendFileList({a, b}, "")) << "the batch failed";
  EXPECT_TRUE(std::filesystem::exists(a));
  EXPECT_TRUE(std::filesystem::exists(b));
  // Looks through the whole history, because a later status line could hide a wrong promise made
  // earlier.
  for (const std::string& s : view.status) EXPECT_EQ(s.find("Safe to unplug"), std::string::npos) << s;
  const std::vector<std::string> texts = prompter.Texts();
  ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
  EXPECT_EQ(texts[0], "The Quillet is not connected.") << "the device error";
  // The message lists bare file names as they are on the PC, with the colon; Unconfirmed() below
  // holds the full paths.
  EXPECT_NE(texts[1].find("a.txt\nCaf\xC3\xA9: notes.txt\nThey were kept on the PC."), std::string::npos) << texts[1];
  // Copied but never flushed: a command-line run names them on standard error.
  EXPECT_EQ(window.Unconfirmed(), (std::vector<std::string>{a, b}));
}

TEST_F(SendBatchTest, DeleteAfterSendKeepsTheSourceOfADamagedCopy) {
  std::string a = PcFile("a.txt"), b = PcFile("b.txt", "text of b\n"), c = PcFile("c.txt");
  // The first file written, b.txt, is damaged on the card once it is whole.
  ASSERT_EQ(QlCard({"fault", card, "--flip-bit"}), 0);
  window.SetDeleteAfterSend(true);
  // b.txt goes first in the list because the fault hits the first file written. The failed
  // comparison costs that file alone: a.txt and c.txt are still sent, checked and deleted from the
  // PC.
  EXPECT_FALSE(window.SendFileList({b, a, c}, ""));
  EXPECT_TRUE(std::filesystem::exists(b)) << "the damaged copy's source stays";
  EXPECT_FALSE(std::filesystem::exists(a));
  EXPECT_FALSE(std::filesystem::exists(c));
  const std::vector<std::string> texts = prompter.Texts();
  ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
  EXPECT_NE(texts[0].find("'b.txt'"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("It was removed from the Quillet."), std::string::npos) << texts[0];
  // The colon and line feed in front and the closing sentence behind show that b.txt is the single
  // name in the list.
  EXPECT_NE(texts[1].find(":\nb.txt\nThey were kept on the PC."), std::string::npos) << texts[1];
  EXPECT_FALSE(CardHas("b.txt")) << "a damaged copy is not left for the reader to play";
  EXPECT_TRUE(CardHas("a.txt") && CardHas("c.txt"));
  EXPECT_EQ(window.Unconfirmed(), std::vector<std::string>{b});
}

TEST_F(SendBatchTest, TheVerifySettingReadsEveryBatchBack) {
  std::string a = PcFile("a.txt");
  ASSERT_EQ(QlCard({"fault", card, "--flip-bit"}), 0);
  // Deletion is off here, so it is the setting alone that causes the reading back. The two
  // messages are again the one about the damaged file and the closing list.
  window.Settings().VerifyCopies = 1;
  EXPECT_FALSE(window.SendFileList({a}, "")) << "a damaged copy fails the batch";
  EXPECT_TRUE(std::filesystem::exists(a));
  ASSERT_EQ(prompter.Texts().size(), 2u);
}

TEST_F(SendBatchTest, AFileTheLibraryCannotSendIsRefusedWhenGathered) {
  std::string odd = PcFile("picture.xyz", "?");
  prompter.Answer(core::PromptResult::Cancel);
  // 0 tells the caller to stop and 1 to carry on. The refused file enters the batch in neither
  // case.
  EXPECT_EQ(window.AddFileToBatch(odd, ""), 0) << "Cancel stops the gathering";
  prompter.Answer(core::PromptResult::Ok);
  EXPECT_EQ(window.AddFileToBatch(odd, ""), 1) << "OK leaves the file out and goes on";
  EXPECT_TRUE(window.Batch().empty());
}

TEST_F(SendBatchTest, ProgressShowsTheEntryAndStartsAtZeroOfOne) {
  std::string a = PcFile("a.txt", std::string(100000, 'x'));
  EXPECT_TRUE(window.SendFileList({a}, ""));
  ASSERT_GE(progress.log.captions.size(), 2u);
  EXPECT_EQ(progress.log.captions[0], "Sending Files");
  // Asked for before the subtraction below: with three captions, size() - 2 is 1, so the entry's
  // caption cannot be mistaken for the opening one at 0.
  ASSERT_GE(progress.log.captions.size(), 3u);
  const std::string& sending = progress.log.captions[progress.log.captions.size() - 2];
  EXPECT_EQ(sending.rfind("Sending 1 of 1", 0), 0u) << sending;
  EXPECT_EQ(progress.log.captions.back(), "Storing the files on the Quillet") << "the batch ends with its flush";
  ASSERT_FALSE(progress.log.updates.empty());
  // The pair is the position and the total. Starting at 0 of 1 keeps the window from showing a
  // finished file before anything was sent.
  EXPECT_EQ(progress.log.updates[0], std::make_pair(0, 1)) << "the first step shows 0 of 1";
}

TEST_F(SendBatchTest, SendingFromTheWindowEndsBySayingHowManyFilesWent) {
  // OnFileNameOK() takes its files from the selection in the view, so the test gathers no batch
  // itself.
  view.pcSelection = {PcFile("a.txt"), PcFile("b.txt"), PcFile("c.txt")};
  window.OnFileNameOK();
  EXPECT_TRUE(CardHas("c.txt"));
  ASSERT_FALSE(view.status.empty());
  EXPECT_EQ(view.status.back(), "Sent 3 files. Safe to unplug the Quillet.");
}

// A complete batch gives the number alone, with "file" for one; a partial one gives "2 of 30";
// none at all has its own sentence. The function needs no window or card, hence a plain TEST.
TEST(BatchEndTextTest, SaysHowManyOfTheBatchWent) {
  struct Case { int sent, total; const char* text; };
  const Case cases[] = {{30, 30, "Sent 30 files."}, {1, 1, "Sent 1 file."}, {2, 30, "Sent 2 of 30 files."},
                        {0, 3, "No file was sent."}};
  for (const Case& c : cases) EXPECT_EQ(app::BatchEndText(c.sent, c.total), c.text) << c.sent << " of " << c.total;
}

TEST_F(SendBatchTest, CancelInTheProgressWindowStopsSilently) {
  std::string a = PcFile("a.txt", std::string(200000, 'x')), b = PcFile("b.txt");
  progress.log.cancelAtUpdate = 1;  // Cancel seen during the first file
  EXPECT_FALSE(window.SendFileList({a, b}, ""));
  // a.txt was under way when Cancel was seen, so this also says that no part of it may be left on
  // the card.
  EXPECT_FALSE(CardHas("a.txt"));
  EXPECT_FALSE(CardHas("b.txt"));
  EXPECT_TRUE(prompter.Texts().empty()) << "a cancelled send says nothing";
}

TEST_F(SendBatchTest, NoProgressRunsWithoutAWindow) {
  std::string a = PcFile("a.txt");
  window.SetNoProgress(true);
  EXPECT_TRUE(window.SendFileList({a}, ""));
  // Counts the windows opened, so even one that closed again at once would be noticed.
  EXPECT_EQ(progress.log.opened, 0);
  EXPECT_TRUE(CardHas("a.txt"));
}

TEST_F(SendBatchTest, ANoteOutsideTheNoteTypesIsRefusedWithItsMessage) {
  std::string song = PcFile("song.mp3", std::string(4000, '\xff'));
  prompter.Answer(core::PromptResult::Ok);
  // The folder decides here: a file bound for NOTES must be of a note type. The second send shows
  // that folders below NOTES take a valid note.
  EXPECT_FALSE(window.SendFileList({song}, "\\NOTES"));
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"The file '" + song + "' is not a valid note file."});
  std::string note = PcFile("n1.txt");
  EXPECT_TRUE(window.SendFileList({note}, "\\NOTES\\Sub"));
  EXPECT_TRUE(CardHas("NOTES/Sub/n1.txt"));
}

// Both characters are legal in PC file names, but in a device path the backslash separates
// folders. Cutting at the colon would turn both books into " Part 1.txt", one over the other, and
// cutting at the backslash would leave "slash.txt". The last two checks look for those remains.
TEST_F(SendBatchTest, PcNamesWithColonsAndBackslashesKeepTheirWholeNames) {
  std::string one = PcFile("Book One: Part 1.txt", "one\n");
  std::string two = PcFile("Book Two: Part 1.txt", "two\n");
  std::string back = PcFile("back\\slash.txt", "back\n");
  std::string folder = temp / "pc/Vol: 2";
  PcFile("Vol: 2/in.txt");
  EXPECT_TRUE(window.SendFileList({one, two, back, folder}, "\\Colon"));
  const std::string colon = "\xEF\xBC\x9A";  // the full-width colon stands in for ":"
  EXPECT_NE(testing_support::TempDir::Read(OnCard("Colon/Book One" + colon + " Part 1.txt")), "two\n");
  EXPECT_TRUE(CardHas("Colon/Book One" + colon + " Part 1.txt"));
  EXPECT_TRUE(CardHas("Colon/Book Two" + colon + " Part 1.txt"));
  // The full-width backslash replaces the plain one, so the name stays a single name and does not
  // become a folder with a file in it.
  EXPECT_TRUE(CardHas("Colon/back\xEF\xBC\xBCslash.txt"));
  EXPECT_TRUE(CardHas("Colon/Vol" + colon + " 2/in.txt"));
  EXPECT_FALSE(CardHas("Colon/ Part 1.txt"));
  EXPECT_FALSE(CardHas("Colon/slash.txt"));
}

TEST_F(SendBatchTest, TwoFilesThatMeetUnderOneDeviceNameAskBeforeTheSecondReplacesTheFirst) {
  // The PC tells these two names apart by case, but the device does not. Without the question the
  // second file would silently take the place of the first in the same batch.
  std::string lower = PcFile("low/readme.txt", "first\n"), upper = PcFile("up/README.TXT", "second\n");
  window.SetQuiet(true);  // asked all the same, like a replacement
  EXPECT_FALSE(window.SendFileList({lower, upper}, ""));  // the default answer is No
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_EQ(prompter.Messages()[0].options.caption, "Confirm File Replace");
  // The card's file by its device path alone, not the mount folder mixed in.
  EXPECT_EQ(prompter.Texts()[0].rfind("The Quillet file '\\README.TXT'\n", 0), 0u) << prompter.Texts()[0];
  EXPECT_EQ(prompter.Texts()[0].find(card), std::string::npos) << prompter.Texts()[0];
  // No answer was scripted, so the default decided. It has to be No, or a user who just presses
  // Enter would lose the first file.
  EXPECT_EQ(core::DefaultAnswer(prompter.Messages()[0].options), core::PromptResult::No);
  EXPECT_EQ(window.NotSent(), std::vector<std::string>{upper});
  EXPECT_NE(testing_support::TempDir::Read(OnCard("readme.txt")).find("first"), std::string::npos);
}

TEST_F(SendBatchTest, ACancelledGatheringLeavesNothingForTheNextRequestToSendOrDelete) {
  std::string keep = PcFile("keepme.txt"), odd = PcFile("x.xyz", "?"), disposable = PcFile("disposable.txt");
  prompter.Answer(core::PromptResult::Cancel);  // Cancel on the file the library refuses
  // keepme.txt is already gathered when Cancel comes. If it stayed in the batch, the next call
  // would send it and then delete it from the PC, since deletion is on by then.
  EXPECT_FALSE(window.SendFileList({keep, odd}, "\\GA"));
  EXPECT_TRUE(window.Batch().empty());
  window.SetDeleteAfterSend(true);
  EXPECT_TRUE(window.SendFileList({disposable}, "\\GB"));
  EXPECT_TRUE(std::filesystem::exists(keep)) << "another request's /del never deletes it";
  EXPECT_FALSE(CardHas("GA/keepme.txt"));
  EXPECT_FALSE(std::filesystem::exists(disposable));
  EXPECT_TRUE(CardHas("GB/disposable.txt"));
}

TEST_F(SendBatchTest, FoldersSendRegularFilesOnceAndSkipLoopsAndSpecialFilesByName) {
  PcFile("tree/a.txt");
  PcFile("tree/sub/b.txt");
  std::string tree = temp / "pc/tree";
  // The target ".." is taken from the folder that holds the link, tree/sub, so the link leads back
  // to tree. Following it without a check would never end.
  std::filesystem::create_directory_symlink("..", tree + "/sub/up");           // a loop
  std::filesystem::create_directory_symlink(tree + "/sub", tree + "/again");  // a second way to sub
  std::filesystem::create_symlink(tree + "/nowhere", tree + "/broken.txt");
  ASSERT_EQ(mkfifo((tree + "/pipe.txt").c_str(), 0600), 0);
  EXPECT_FALSE(window.SendFileList({tree}, ""));  // sent, but not everything named
  EXPECT_TRUE(CardHas("tree/a.txt"));
  // For two bools, != means that exactly one is true. Either path will do, because the order in
  // which a folder lists its entries is not fixed.
  EXPECT_TRUE(CardHas("tree/sub/b.txt") != CardHas("tree/again/b.txt")) << "a folder is gathered once";
  EXPECT_FALSE(CardHas("tree/sub/up"));
  EXPECT_FALSE(CardHas("tree/pipe.txt"));
  // The two special files alone count as not sent. The links to folders already gathered are
  // skipped without a message.
  std::vector<std::string> expected = {tree + "/pipe.txt", tree + "/broken.txt"};
  std::vector<std::string> notSent = window.NotSent();
  // Both lists are sorted, as the order of the entries in a folder is not defined.
  std::sort(notSent.begin(), notSent.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(notSent, expected);
  for (const std::string& text : prompter.Texts()) EXPECT_NE(text.find("is not a regular file"), std::string::npos) << text;
  EXPECT_EQ(prompter.Texts().size(), 2u) << "each special file is named";
}

TEST_F(SendBatchTest, AnUnreadableFolderOfASentTreeIsNamedAndTheRunFails) {
  PcFile("tree/a.txt");
  PcFile("tree/closed/b.txt");
  std::string tree = temp / "pc/tree";
  ASSERT_EQ(chmod((tree + "/closed").c_str(), 0), 0);
  // Declared outside the block, so the result outlives obey and the rights are back before the
  // checks run.
  bool sent;
  {
    ObeyFileModes obey;
    sent = window.SendFileList({tree}, "");
  }
  // Opened again before the checks, because an ASSERT could leave the test early, and the
  // temporary folder cannot be cleared by an ordinary user while this one is closed.
  chmod((tree + "/closed").c_str(), 0700);
  EXPECT_FALSE(sent) << "a folder left out fails the run";
  EXPECT_TRUE(CardHas("tree/a.txt"));
  // The folder is named and not b.txt, since its contents could not be listed.
  EXPECT_EQ(window.NotSent(), std::vector<std::string>{tree + "/closed"});
  ASSERT_EQ(prompter.Texts().size(), 1u);
  EXPECT_EQ(prompter.Texts()[0], "The folder '" + tree + "/closed' could not be read; its files were not sent.");
}

TEST_F(SendBatchTest, AFifoGivenDirectlyIsRefusedByNameWithoutOpeningIt) {
  std::string pipe = temp / "pc/pipe.txt";
  // mkfifo() does not create missing folders, and PcFile(), which would, comes later.
  std::filesystem::create_directories(temp / "pc");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string a = PcFile("a.txt");
  // OK goes on with the batch, so a.txt behind the pipe still arrives.
  prompter.Answer(core::PromptResult::Ok);
  EXPECT_FALSE(window.SendFileList({pipe, a}, ""));  // returns: nothing blocks in open()
  EXPECT_TRUE(CardHas("a.txt"));
  EXPECT_EQ(window.NotSent(), std::vector<std::string>{pipe});
  ASSERT_EQ(prompter.Texts().size(), 1u);
  EXPECT_EQ(prompter.Texts()[0], "'" + pipe + "' is not a regular file and was not sent.");
}

// Three names that trimming or splitting would change: one with a space at the end, one with a
// line feed between two paths, and one with a line feed inside a named folder. Deletion is on, so
// a wrong reading would also cost the user a file.
TEST_F(SendBatchTest, PathsAreTakenExactlyAsGivenSoNoFileTheUserDidNotNameIsSentOrDeleted) {
  std::string trail = PcFile("trail.txt"), victim = PcFile("victim.txt");
  std::string folder = temp / "pc/box";
  std::string inner = PcFile("box/a\nvictim2.txt", "inner\n");
  std::string outside = PcFile("victim2.txt", "outside\n");  // where a cut name would lead
  window.SetDeleteAfterSend(true);
  window.SetQuiet(true);
  // Split at the line feed, this would give a missing file and then the full path of victim.txt,
  // which exists.
  const std::string cut = temp / "pc/missing\n" + victim;
  // The space makes this the name of a file that does not exist. Trimmed, it would send and delete
  // trail.txt.
  EXPECT_FALSE(window.SendFileList({trail + " ", cut, folder}, "\\T"));
  EXPECT_TRUE(std::filesystem::exists(trail)) << "\"trail.txt \" is another file";
  EXPECT_TRUE(std::filesystem::exists(victim)) << "a line feed inside an argument does not split it";
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_FALSE(CardHas("T/trail.txt") || CardHas("T/victim.txt") || CardHas("T/victim2.txt"));
  EXPECT_EQ(window.NotSent(), (std::vector<std::string>{trail + " ", cut}));
  // The name with a line feed inside the named folder goes whole.
  std::vector<std::string> onCard;
  // The test does not predict how the line feed is written on the card. It lists the folder,
  // expects one entry and reads the file by the name it finds.
  for (const auto& e : std::filesystem::directory_iterator(OnCard("T/box"))) onCard.push_back(e.path().filename());
  ASSERT_EQ(onCard.size(), 1u) << ::testing::PrintToString(onCard);
  // The source held "inner\n"; the line end of a text file becomes "\r\n" on the card. The text
  // also proves that this is not victim2.txt from outside.
  EXPECT_EQ(testing_support::TempDir::Read(OnCard("T/box/" + onCard[0])), "inner\r\n");
  EXPECT_FALSE(std::filesystem::exists(inner)) << "it was named, through its folder, and sent";
}

TEST_F(SendBatchTest, MessagesShowControlCharactersInNamesVisibly) {
  std::string pipe = temp / "pc/a\nb\x1b[2J.txt";
  std::filesystem::create_directories(temp / "pc");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(window.SendFileList({pipe}, ""));
  ASSERT_EQ(prompter.Texts().size(), 1u);
  EXPECT_EQ(prompter.Texts()[0], "'" + temp / "pc/a\u240Ab\u241B[2J.txt" + "' is not a regular file and was not sent.");
}

TEST_F(SendBatchTest, SoundsNeverPaceTheSendAndTheEndOfTheBatchIsHeard) {
  window.Settings().Sounds = 1;
  std::vector<std::pair<std::string, bool>> heard;  // name, waited for
  // The observer notes the name and whether the send waited for the sound; the number between them
  // plays no part here.
  window.GetSounds().SetObserver([&heard](const std::string& name, int, bool wait) { heard.push_back({name, wait}); });
  std::vector<std::string> files;
  for (int i = 0; i < 5; ++i) files.push_back(PcFile("s" + std::to_string(i) + ".txt"));
  window.SetQuiet(true);
  window.SetNoProgress(true);
  EXPECT_TRUE(window.SendFileList(files, ""));
  // Without this the loop below would pass with no sound at all, and back() must not be called on
  // an empty vector.
  ASSERT_FALSE(heard.empty());
  for (const auto& [name, waited] : heard) EXPECT_FALSE(waited) << name << " held the send until it ended";
  EXPECT_EQ(heard.back().first, send::kSafeSound) << "the end of the batch is the last sound";
}

TEST_F(SendBatchTest, ARequestToEndStopsTheBatchBeforeTheNextFile) {
  std::atomic<bool> stop{false};
  window.SetStopSignal(&stop);
  std::string a = PcFile("a.txt");
  Gather(window, {a});
  // Set after the gathering, so it is the sending that has to notice it, before its first file.
  stop = true;  // SIGTERM arrived
  EXPECT_FALSE(window.SendOrQueueBatch(true, false, false, false, nullptr));
  EXPECT_FALSE(CardHas("a.txt"));
  EXPECT_TRUE(prompter.Texts().empty()) << "stopped as after Cancel, silently";
}

class SmallCardTest : public WindowOnCard {
 protected:
  // Set in the constructor because gtest runs it before SetUp(), so the size is known by the time
  // the card is prepared.
  SmallCardTest() { capacity = "64K"; }
};

TEST_F(SmallCardTest, AFullCardStopsTheBatchWithItsMessageEvenInQuietMode) {
  // 200000 bytes cannot fit on a card of 64K, which is 65536 bytes. small.txt would have room, so
  // its absence shows that the batch ended and did not just pass over the big file.
  std::string big = PcFile("big.txt", std::string(200000, 'x')), small = PcFile("small.txt");
  window.SetQuiet(true);
  EXPECT_FALSE(window.SendFileList({big, small}, ""));
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Flash Card is full."});
  // No cut-off copy may remain from the attempt.
  EXPECT_FALSE(CardHas("big.txt"));
  EXPECT_FALSE(CardHas("small.txt")) << "the batch stops";
}

TEST(SendWithoutDeviceTest, NoDeviceMeansTheFileIsQueuedForLater) {
  testing_support::TempDir temp;
  // These lead the window's folders into temp, away from the user's own queue. They are declared
  // before the window, so they are in force when it is built and are undone after it is gone.
  testing_support::ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "run"};
  testing_support::ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  // The dummy driver of SDL plays to no device, so the test also runs on a machine without sound.
  testing_support::ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  std::filesystem::create_directories(temp / "run");
  core::ProgramUtilities utilities{kStage + "/ql"};
  core::ScriptedPrompter prompter;
  app::CQLUI window{utilities, prompter};
  ASSERT_TRUE(window.InitializeComponents());
  EXPECT_FALSE(window.IsConnected());
  std::string a = temp.Write("a.txt", "x");
  // True here means that the file was taken care of: with no device a queued file counts as
  // success, and the source's bytes are found in the pending folder.
  EXPECT_TRUE(window.SendFileList({a}, ""));
  EXPECT_TRUE(prompter.Texts().empty()) << ::testing::PrintToString(prompter.Texts());
  EXPECT_EQ(testing_support::TempDir::Read(temp / "data/OVR/Quillet Transfer/pending/a.txt"), "x");
  EXPECT_TRUE(window.NotSent().empty()) << "a queued file is no failure";
}

}  // namespace
}  // namespace window_test
