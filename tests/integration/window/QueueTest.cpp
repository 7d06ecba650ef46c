// The pending queue on a simulated card: files sent while the Quillet is
// away are copied into the queue, offered when it comes back and sent from
// there; what fails stays queued. Also the manual kept on the device.
#include "WindowOnCard.h"

#include <fstream>
#include <sys/stat.h>
#include <utime.h>

#include "core/DevicePaths.h"
#include "resources/ids.h"

using core::PromptButtons;
using core::PromptResult;
using send::QueueChoice;
namespace fs = std::filesystem;

namespace window_test {
namespace {

// The queue dialog on paper: it records what it showed and answers in turn.
class FakeQueueDialog : public send::QueueDialogView {
 public:
  // A copy taken while the dialog is shown. The model comes by reference and the queue changes
  // after an answer, so the checks need their own copy of its text and flags.
  struct Shown {
    std::vector<std::string> lines;
    std::string folderLine, note;
    bool sendNow = false, sendAudio = false;
  };
  // Used up from the front, one for a showing. With none left the dialog answers Close, so a test
  // that sets no answers leaves the queue as it is.
  std::vector<QueueChoice> answers;
  std::vector<Shown> shown;
  QueueChoice ShowQueueDialog(send::QueueDialogModel& model) override {
    // The values are matched to the fields of Shown by position. Swapping the two strings or the
    // two flags would still compile and give wrong results, so keep both orders the same. The
    // empty braces stand for lines, which the loop below fills.
    Shown s{{}, model.FolderLine(), model.NoteLine(), model.SendNowEnabled(), model.SendAudioEnabled()};
    for (const auto& item : model.Items()) s.lines.push_back(item.shown);
    shown.push_back(s);
    if (answers.empty()) return QueueChoice::Close;
    // Copied by value, because erase() ends the life of the element that front() refers to.
    QueueChoice c = answers.front();
    answers.erase(answers.begin());
    return c;
  }
};

// Starts with a card that exists but is not attached, so files go to the queue until a test calls
// Attach(). The checks read the queue and the card straight from the disk, not through the window.
class QueueTest : public ::testing::Test, protected testing_support::CardSandbox {
 protected:
  void SetUp() override {
    card = temp / "card";
    ASSERT_EQ(QlCard({"create", card, "--capacity", "8M"}), 0);
    // The fakes are handed over before InitializeComponents(), so whatever the start shows or
    // reports already reaches them.
    window.SetView(&view);
    window.SetDialogs(&view);
    window.SetProgressFactory(&progress);
    window.SetQueueDialog(&queueDialog);
    window.Settings().Load(store, utilities.GetTempFolder());
    ASSERT_TRUE(window.InitializeComponents());
    ASSERT_FALSE(window.IsConnected());
    // Just the path; the folder is not made here. One test relies on that to put a plain file in
    // its place.
    pending = temp / "data/OVR/Quillet Transfer/pending";
  }
  // The Quillet is plugged in and a second ql says so.
  void Attach() {
    // The queue is offered inside CheckDeviceConnection(), so set queueDialog.answers before
    // calling this. A failed ASSERT here ends the helper, not the test that called it.
    ASSERT_EQ(QlCard({"attach", card}), 0);
    window.CheckDeviceConnection();
    ASSERT_TRUE(window.IsConnected());
  }
  // Sends files as the Send button does while the device is away.
  bool Queue(const std::vector<std::string>& files, const std::string& deviceFolder = "") {
    // AddFileToBatch() gives 0 when the gathering is to stop. It also gives 1 for a refused file
    // that was answered with OK, so getting past this loop does not prove that the batch holds
    // each file.
    for (const auto& f : files) {
      if (!window.AddFileToBatch(f, deviceFolder)) return false;
    }
    // SendBatchTest makes the same call to send to a card. Whether the batch is sent or queued
    // depends on the connection, not on these arguments.
    return window.SendOrQueueBatch(true, false, false, false, nullptr);
  }
  std::string PcFile(const std::string& name, const std::string& content = "text\n") {
    return temp.Write("pc/" + name, content);
  }
  bool CardHas(const std::string& relative) const { return fs::exists(card + "/" + relative); }
  // fs::exists() follows links, so a link with no target counts as absent here. Use
  // fs::is_symlink() for such an entry.
  bool Queued(const std::string& relative) const { return fs::exists(pending + "/" + relative); }

  core::ProgramUtilities utilities{kStage + "/ql"};
  core::ScriptedPrompter prompter;
  platform::MemoryConfigStore store;
  // Must stay below utilities and prompter: members are built in the order of declaration, and
  // this constructor takes both.
  app::CQLUI window{utilities, prompter};
  testing_support::FakeView view;
  FakeProgressFactory progress;
  FakeQueueDialog queueDialog;
  std::string pending;
};

TEST_F(QueueTest, AFileQueuedForDocsGoesToDocsBelowTheFolderCurrentOnArrival) {
  std::string report = PcFile("report.txt", "quarterly\n");
  ASSERT_TRUE(Queue({report}, "\\Docs"));
  EXPECT_EQ(testing_support::TempDir::Read(pending + "/Docs/report.txt"), "quarterly\n");
  EXPECT_EQ(progress.log.captions.front(), "Queueing Files");
  EXPECT_EQ(view.status.back(), "Queued 1 file for when the Quillet is connected.");
  window.UpdateQueuedButton();
  EXPECT_TRUE(view.queuedEnabled);

  // Set after the file was queued and before the card arrives. The queue keeps just "Docs"; the
  // current folder is put in front when sending, so \Old and Docs give Old/Docs/report.txt.
  window.Settings().DefFolder = "\\Old";
  queueDialog.answers = {QueueChoice::SendNow};
  Attach();  // the connected handling offers the queue
  ASSERT_EQ(queueDialog.shown.size(), 1u);
  EXPECT_EQ(queueDialog.shown[0].lines, std::vector<std::string>{"Docs\\report.txt"});
  EXPECT_EQ(queueDialog.shown[0].folderLine, "Quillet folder: \\Old");
  EXPECT_TRUE(queueDialog.shown[0].sendNow);
  // Compares the beginning alone, because a text file gets other line ends on the card: "\n"
  // becomes "\r\n". The copy in the queue above still has the bytes of the source.
  EXPECT_EQ(testing_support::TempDir::Read(card + "/Old/Docs/report.txt").rfind("quarterly", 0), 0u);
  // fs::is_empty() throws if the path is missing, so this also expects the pending folder itself
  // to remain.
  EXPECT_TRUE(fs::is_empty(pending)) << "a copy that reached the card leaves the queue";
  EXPECT_TRUE(fs::exists(report)) << "the source was never touched";
  EXPECT_FALSE(view.queuedEnabled);
  EXPECT_EQ(view.status.back().rfind("Sent 1 file.", 0), 0u) << view.status.back();
}

// Both sources map to pending/Books/notes.txt, and the second copy replaces the first. Nothing in
// the queue tells their PC folders apart.
TEST_F(QueueTest, TwoFilesOfOneNameForOneFolderKeepTheLater) {
  ASSERT_TRUE(Queue({PcFile("a/notes.txt", "first\n"), PcFile("b/notes.txt", "second\n")}, "Books"));
  // Comparing the whole listing also catches a second copy under a changed name.
  EXPECT_EQ(send::FolderEntries(pending + "/Books"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(testing_support::TempDir::Read(pending + "/Books/notes.txt"), "second\n");
}

// The two buttons follow different rules: Send Now depends on the connection, while Send Audio
// stays enabled and is refused with a message once chosen.
TEST_F(QueueTest, WithoutTheQuilletSendNowIsOffButSendAudioSaysWhatIsNeeded) {
  ASSERT_TRUE(Queue({PcFile("a.txt")}));
  queueDialog.answers = {QueueChoice::SendAudio};
  window.OnCommand(res::IDC_QUEUED);
  ASSERT_EQ(queueDialog.shown.size(), 1u);
  EXPECT_FALSE(queueDialog.shown[0].sendNow);
  EXPECT_TRUE(queueDialog.shown[0].sendAudio);
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"The Quillet must be connected to use this feature."});
  EXPECT_TRUE(Queued("a.txt")) << "nothing was sent into the queue again or lost";
}

TEST_F(QueueTest, AFolderWhoseFilesAllWentDisappearsAndOneWithAFailedFileStays) {
  ASSERT_TRUE(Queue({PcFile("a.txt")}, "Docs"));
  ASSERT_TRUE(Queue({PcFile("b.txt"), PcFile("c.txt")}, "Blocked"));
  // On the card a file stands where the folder Blocked would be made.
  ASSERT_EQ(QlCard({"attach", card}), 0);
  // This has to happen between attaching the card and the window noticing it, which is why the
  // test does not use Attach().
  std::ofstream(card + "/Blocked") << "in the way";
  // The queue is offered here too, but no answer is set yet, so the dialog closes and the sending
  // waits for the command below.
  window.CheckDeviceConnection();
  ASSERT_TRUE(window.IsConnected());
  queueDialog.answers = {QueueChoice::SendNow};
  window.OnCommand(res::IDC_QUEUED);
  EXPECT_TRUE(CardHas("Docs/a.txt"));
  EXPECT_FALSE(Queued("Docs")) << "every copy of Docs went: the folder disappears";
  EXPECT_TRUE(Queued("Blocked/b.txt") && Queued("Blocked/c.txt")) << "failed copies stay with their folder";
  EXPECT_FALSE(prompter.Texts().empty()) << "the failure was said";
  EXPECT_TRUE(view.queuedEnabled);
}

TEST_F(QueueTest, AQueuedCopyThatCannotBeReadIsNamedAndStays) {
  ASSERT_TRUE(Queue({PcFile("good.txt")}));
  // The odd entries are put straight into the pending folder, beside a good file that went through
  // Queue(). One entry that fails must not keep the good one from the card.
  fs::create_directories(pending + "/Odd");
  ASSERT_EQ(mkfifo((pending + "/Odd/pipe.txt").c_str(), 0600), 0);
  fs::create_symlink(temp / "nowhere.txt", pending + "/Odd/broken.txt");
  queueDialog.answers = {QueueChoice::SendNow};
  Attach();
  EXPECT_TRUE(CardHas("good.txt"));
  EXPECT_TRUE(Queued("Odd/pipe.txt"));
  EXPECT_TRUE(fs::is_symlink(pending + "/Odd/broken.txt"));
  // Joined into one text, so the checks depend neither on the order in which the entries were
  // tried nor on the number of messages.
  std::string said;
  for (const auto& t : prompter.Texts()) said += t + "\n";
  EXPECT_NE(said.find("pipe.txt' is not a regular file"), std::string::npos) << said;
  EXPECT_NE(said.find("/Odd/broken.txt"), std::string::npos) << said;
}

TEST_F(QueueTest, ABookThatCannotBeSentStopsTheBooksAfterItButNotTheFiles) {
  // Written by hand, because a batch refuses to queue talking books. One folder holds a book.opf
  // and the other an ncc.html, and the dialog lists both as talking books under their folder
  // names.
  temp.Write("data/OVR/Quillet Transfer/pending/DTBS/A Book/book.opf", "<package/>");
  temp.Write("data/OVR/Quillet Transfer/pending/DTBS/B Book/ncc.html", "<html/>");
  ASSERT_TRUE(Queue({PcFile("letter.txt")}));
  queueDialog.answers = {QueueChoice::SendNow};
  Attach();
  ASSERT_EQ(queueDialog.shown.size(), 1u);
  EXPECT_EQ(queueDialog.shown[0].lines,
            (std::vector<std::string>{"letter.txt", "Talking book: A Book", "Talking book: B Book"}));
  EXPECT_EQ(queueDialog.shown[0].note, "2 talking books are queued; Send Now sends them first.");
  EXPECT_TRUE(Queued("DTBS/A Book/book.opf"));
  EXPECT_TRUE(Queued("DTBS/B Book/ncc.html"));
  int bookMessages = 0;
  // The comparison counts as 0 or 1, so the sum is the number of messages with this phrase. Trying
  // both books would give 2.
  for (const auto& t : prompter.Texts()) bookMessages += t.find("Digital Talking Book navigation info.") != std::string::npos;
  EXPECT_EQ(bookMessages, 1) << "the first book failed; the one after it was not tried";
  EXPECT_TRUE(CardHas("letter.txt")) << "a book that stays does not hold the other files back";
  EXPECT_FALSE(Queued("letter.txt"));
}

TEST_F(QueueTest, DeleteAsksFirstThenEmptiesTheWholeQueue) {
  ASSERT_TRUE(Queue({PcFile("top.txt")}));
  ASSERT_TRUE(Queue({PcFile("deep.txt")}, "\\Docs\\Old"));
  // One answer for each of the two commands. If the dialog came up again after No, the second
  // DeleteAll would ask at once and the count of one message below would fail.
  queueDialog.answers = {QueueChoice::DeleteAll, QueueChoice::DeleteAll};
  prompter.Answer(core::PromptResult::No);
  window.OnCommand(res::IDC_QUEUED);
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_EQ(prompter.Messages()[0].options.caption, "Confirm Delete");
  EXPECT_EQ(prompter.Messages()[0].options.buttons, core::PromptButtons::YesNo);
  EXPECT_TRUE(Queued("top.txt") && Queued("Docs/Old/deep.txt")) << "No keeps everything";
  prompter.Answer(core::PromptResult::Yes);
  window.OnCommand(res::IDC_QUEUED);
  EXPECT_TRUE(fs::is_empty(pending)) << "the loose files at the top go too";
  EXPECT_FALSE(view.queuedEnabled);
  EXPECT_EQ(view.status.back(), "The queue is empty.");
}

TEST_F(QueueTest, APendingFolderThatIsAFileStopsTheBatchWithAClearMessage) {
  // The parent has to be made first: nothing has been queued yet, and ofstream does not create
  // folders.
  fs::create_directories(fs::path(pending).parent_path());
  std::ofstream(pending) << "not a folder";
  std::string a = PcFile("a.txt"), b = PcFile("b.txt");
  EXPECT_FALSE(Queue({a, b}));
  ASSERT_EQ(prompter.Texts().size(), 1u) << "one message, then the batch stops";
  EXPECT_NE(prompter.Texts()[0].find("a.txt was not queued: the folder for queued files"), std::string::npos)
      << prompter.Texts()[0];
  EXPECT_TRUE(fs::exists(a) && fs::exists(b)) << "nothing is lost";
  EXPECT_EQ(window.NotSent(), (std::vector<std::string>{a, b}));
  window.UpdateQueuedButton();
  // A plain file at the pending path counts as an empty queue, so the button stays off and
  // ShowQueue() reports false.
  EXPECT_FALSE(view.queuedEnabled);
  EXPECT_FALSE(window.ShowQueue());
}

TEST_F(QueueTest, ATalkingBookIsNotQueuedAndCancelStopsTheBatch) {
  // The book comes first, so that Cancel still has a file left to hold back. With after.txt in
  // front, that file would be queued before the question.
  std::string opf = PcFile("book/book.opf", "<package/>"), after = PcFile("after.txt");
  prompter.Answer(core::PromptResult::Cancel);
  EXPECT_FALSE(Queue({opf, after}));
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Digital Talking Books cannot be queued."});
  EXPECT_EQ(prompter.Messages()[0].options.buttons, core::PromptButtons::OkCancel);
  EXPECT_FALSE(send::HasQueuedEntries(pending));
}

TEST_F(QueueTest, AQueueOfFiveThousandFilesIsQueuedListedAndDeleted) {
  const int kFiles = 5000;
  std::string folder = temp / "pc/many";
  fs::create_directories(folder);
  for (int i = 0; i < kFiles; ++i) std::ofstream(folder + "/n" + std::to_string(i) + ".txt") << i;
  // The 1 means "go on", as for a single file; it is not the number of files gathered.
  ASSERT_EQ(window.AddFolderToBatch(folder, ""), 1);
  window.SetNoProgress(true);
  ASSERT_TRUE(window.SendOrQueueBatch(true, false, false, false, nullptr));
  EXPECT_EQ(send::FolderEntries(pending + "/many").size(), static_cast<size_t>(kFiles));
  EXPECT_TRUE(prompter.Texts().empty()) << ::testing::PrintToString(prompter.Texts());
  queueDialog.answers = {QueueChoice::DeleteAll};
  // Answers the delete question that comes up inside Attach(), when the connected handling offers
  // the queue. The check above makes sure that no earlier message is there to take this answer.
  prompter.Answer(core::PromptResult::Yes);
  Attach();
  ASSERT_EQ(queueDialog.shown.size(), 1u);
  EXPECT_EQ(queueDialog.shown[0].lines.size(), static_cast<size_t>(kFiles));
  EXPECT_TRUE(fs::is_empty(pending));
}

class ManualTest : public WindowOnCard {};

TEST_F(ManualTest, TheManualIsReplacedOnlyWhenTheDevicesCopyIsAMinuteOlder) {
  struct stat st;
  ASSERT_EQ(stat((kStage + "/ql_doc.txt").c_str(), &st), 0);
  // Narrowed to 32 bits because the device calls below take and give times of that size.
  const uint32_t pcTime = static_cast<uint32_t>(st.st_mtime);
  const std::string manual = core::JoinPath(window.DeviceRoot(), "ql_doc.txt");
  ASSERT_TRUE(CardHas("ql_doc.txt")) << "the first connection put the manual on the card";
  struct Case { uint32_t age; bool replaced; };
  // The limit is 60 seconds, and 60 itself counts as old enough: ages 30 and 59 keep the device's
  // copy, 60 and 90 replace it.
  for (const Case c : {Case{30, false}, Case{59, false}, Case{60, true}, Case{90, true}}) {
    SCOPED_TRACE(c.age);
    std::ofstream(OnCard("ql_doc.txt"), std::ios::trunc) << "an older manual";
    // The file under the old name goes together with a replacement. While the manual is recent
    // enough, InstallManual() leaves this one alone as well.
    std::ofstream(OnCard("Quillet and Quillet Transfer User's Manual.txt")) << "the old name";
    // Has to follow the writing, which sets the file's time to the present and would make the copy
    // look new.
    ASSERT_TRUE(window.Device().SetModifiedTime(manual, pcTime - c.age));
    window.InstallManual();
    EXPECT_EQ(testing_support::TempDir::Read(OnCard("ql_doc.txt")) != "an older manual", c.replaced);
    EXPECT_EQ(!CardHas("Quillet and Quillet Transfer User's Manual.txt"), c.replaced);
    uint32_t now = 0;
    ASSERT_TRUE(window.Device().GetModifiedTime(manual, now));
    // After a replacement the two times are equal, so the next check finds an age of 0 and does
    // not copy again.
    EXPECT_EQ(now, c.replaced ? pcTime : pcTime - c.age) << "the copy carries the PC copy's time";
  }
  EXPECT_TRUE(prompter.Texts().empty());
}

}  // namespace
}  // namespace window_test
