// Talking books sent to a simulated card through the staged reader program:
// a text book as text under its identifier, a range of an audio book as one
// MP3, the range dialog's Cancel and its closing when the book or the device
// goes, queued books sent whole, and every failure of the reader (stand-in
// readers that fail, hang or write broken files) ending with a clear message
// and nothing half written on the card.
#include "WindowOnCard.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <cmath>
#include <functional>

#include "MonoAudioFile.h"
#include "BookLengths.h"
#include "TestBooks.h"
#include "AudioFormat.h"
#include "books/BookDialogs.h"
#include "send/SendRules.h"

using core::PromptButtons;
using core::PromptResult;
namespace fs = std::filesystem;

namespace window_test {
namespace {

using reader_test::Mp3Seconds;
using reader_test::SmilSeconds;

// The range dialogs, answered by the test.
class ScriptedBookDialogs : public books::BookDialogs {
 public:
  // What the user does in the book range dialog; unset: Cancel.
  std::function<bool(books::BookRange&)> onBookRange;
  // False stands for Cancel in the audio range dialog; true accepts the initial start with the
  // first length, index 0.
  bool audioRangeOk = false;
  int bookShown = 0;
  int audioShown = 0;
  int deviceGone = 0;
  std::vector<std::string> mediaLeft;
  // Nothing in this class sets it back to false, so a test that opens a second dialog after a
  // removal must clear it first, or that dialog is refused too.
  bool closedByRemoval = false;

  // The call is counted before the space check, so bookShown also counts a dialog that CheckSpace
  // turns away. The range is published in open_ only while the callback runs; that is how a
  // removal reported from inside the callback reaches the open dialog.
  bool ChooseBookRange(books::BookRange& range) override {
    ++bookShown;
    if (!range.CheckSpace()) return false;
    open_ = &range;
    bool ok = onBookRange ? onBookRange(range) : false;
    open_ = nullptr;
    // A removal wins over the user's OK: even an accepted range is answered with false once the
    // dialog was closed.
    return ok && !closedByRemoval;
  }
  bool ChooseAudioRange(books::AudioRange& range) override {
    ++audioShown;
    return audioRangeOk && range.Accept(range.InitialStart(), 0);
  }
  // The call is counted with or without an open dialog, but only an open one is marked as closed.
  void DeviceGone() override {
    ++deviceGone;
    if (open_) closedByRemoval = true;
  }
  // Every root is recorded, while only the one that holds the open book closes the dialog. A test
  // can so tell a medium that was reported and ignored from one that was not reported.
  void MediumLeft(const std::string& root) override {
    mediaLeft.push_back(root);
    if (open_ && open_->LiesInDriveRoot(root)) closedByRemoval = true;
  }

 private:
  // Not owned; null whenever ChooseBookRange is not inside its callback.
  books::BookRange* open_ = nullptr;
};


// The books, made once: a DAISY 2.02 audio book of three sections (three
// SMIL files) and a DAISY 3 text book with nested levels and pages.
struct Books {
  testing_support::TempDir folder;
  std::string audio;  // ncc.html
  std::string text;   // the package file
  // The playing time of s0.smil, s1.smil and s2.smil in that order, so index 1 is Chapter One.
  // Tests add these up to get the expected length of an MP3.
  std::vector<double> sectionSeconds;
};


// The first call makes both books and later calls return the same object, so the tests share the
// files and must copy a book before they delete or move it. The initializer returns true even when
// a book could not be made; the empty path is the sign of that, and SetUp asserts on it.
Books& TestBooks() {
  static Books books;
  static bool made = [] {
    reader_test::BookPlan plan;
    plan.identifier = "urn:test:audio-1";
    plan.title = "A Small Book";
    plan.sections = {{"A Small Book", "By the test suite.", 0, 1},
                     {"Chapter One", "The first chapter begins here.", 0, 1},
                     {"Chapter Two", "The second chapter ends the book.", 0, 1}};
    books.audio = reader_test::MakeDaisy202(plan, books.folder / "audio");
    // An empty path means there are no SMIL files to measure, so the loop is skipped and
    // sectionSeconds stays empty.
    for (int i = 0; i < 3 && !books.audio.empty(); ++i)
      books.sectionSeconds.push_back(SmilSeconds(books.folder / ("audio/s" + std::to_string(i) + ".smil")));
    reader_test::BookPlan text = reader_test::StandardBook(false);
    text.identifier = "urn:test:text-1";
    books.text = reader_test::MakeDaisy3(text, books.folder / "text");
    return true;
  }();
  (void)made;
  return books;
}

// Puts the scripted range dialogs into the window of the simulated card and adds ways to look at
// what a send left behind, on the card and in the temporary folder.
class BooksOnCardTest : public WindowOnCard {
 protected:
  void SetUp() override {
    WindowOnCard::SetUp();
    window.SetBookDialogs(&dialogs);
    ASSERT_FALSE(TestBooks().audio.empty()) << "espeak-ng and lame make the test books";
    ASSERT_FALSE(TestBooks().text.empty());
  }

  // The card's file of a book identifier, searched in every folder; empty when none.
  std::string CardFileOf(const std::string& guid) const {
    // The name is derived from the identifier alone, so the search works whatever folder or title
    // the book was given.
    const std::string name = send::MakeDeviceName(guid);
    for (const auto& entry : fs::recursive_directory_iterator(card))
      if (entry.path().filename() == name) return entry.path().string();
    return {};
  }
  // Files on the card apart from its own records, the notes and the manual.
  std::vector<std::string> CardFiles() const {
    // Returns bare names without their folders. The loop holds the iterator itself because
    // disable_recursion_pending is a call on it; without that call the walk would go down into the
    // two folders skipped here.
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(card); it != fs::recursive_directory_iterator(); ++it) {
      if (it->path().filename() == ".quillet" || it->path().filename() == "NOTES") {
        it.disable_recursion_pending();
        continue;
      }
      std::string name = it->path().filename().string();
      if (it->is_regular_file() && name.find("ql_doc") == std::string::npos) files.push_back(name);
    }
    return files;
  }
  // The work files share one fixed base name in the temporary folder, and the suffix tells them
  // apart. A file left by one send would therefore be seen in the checks of the next.
  std::vector<std::string> WorkFilesLeft() {
    std::vector<std::string> left;
    for (const char* suffix : {".nav", ".tli", ".txt", ".mp3"}) {
      std::string path = utilities.GetTempFolder() + "/QLDTBConv" + suffix;
      if (fs::exists(path)) left.push_back(path);
    }
    return left;
  }
  std::string DeviceTitle(const std::string& devicePath) {
    char title[256] = {};
    DvAttributes record{};
    record.title = title;
    // One byte less than the buffer is offered, so the last zero stays as the terminator even for
    // a title that fills the capacity.
    record.titleCapacity = sizeof title - 1;
    // A failed call gives "?", which a test can tell from a title that is empty.
    return window.Device().GetAttributes(devicePath, record) ? title : "?";
  }

  ScriptedBookDialogs dialogs;
};

TEST_F(BooksOnCardTest, ATextBookLandsAsTextUnderItsIdentifier) {
  EXPECT_TRUE(window.SendFileList({TestBooks().text}, ""));
  EXPECT_TRUE(prompter.Texts().empty()) << testing::PrintToString(prompter.Texts());
  std::string onCard = CardFileOf("urn:test:text-1");
  ASSERT_FALSE(onCard.empty());
  std::string text = testing_support::TempDir::Read(onCard);
  // One sentence from each of three places, the nested level among them, shows that the text was
  // not cut after the first section.
  for (const char* part : {"The first chapter begins here.", "A part inside the first chapter.", "The second chapter ends the book."})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  EXPECT_EQ(DeviceTitle("\\" + send::MakeDeviceName("urn:test:text-1")), "A Small Book");
  EXPECT_EQ(dialogs.bookShown, 0) << "a text book needs no range";
  auto& captions = progress.log.captions;
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Getting Book Information"), captions.end());
  EXPECT_NE(std::find(captions.begin(), captions.end(), "Sending Book"), captions.end());
  EXPECT_TRUE(WorkFilesLeft().empty()) << testing::PrintToString(WorkFilesLeft());
  EXPECT_TRUE(fs::exists(TestBooks().text)) << "a book's source is never deleted";
}

TEST_F(BooksOnCardTest, AnAudioRangeLandsAsOneMp3OfItsSections) {
  std::vector<std::string> fromLabels;
  // Both arguments of Accept are indexes from 0: From 1 is "Chapter One", and Through is an index
  // into the list ThroughFor(1) returns, where 1 is "Chapter Two". With a list of one entry the
  // callback falls back to 0 and the length check below fails instead.
  dialogs.onBookRange = [&](books::BookRange& range) {
    fromLabels = range.FromLabels();
    // From point 2 through point 3.
    return range.Accept(1, range.ThroughFor(1).labels.size() > 1 ? 1 : 0);
  };
  EXPECT_TRUE(window.SendFileList({TestBooks().audio}, "\\Books"));
  EXPECT_TRUE(prompter.Texts().empty()) << testing::PrintToString(prompter.Texts());
  ASSERT_EQ(fromLabels, (std::vector<std::string>{"A Small Book", "Chapter One", "Chapter Two"}));
  std::string onCard = CardFileOf("urn:test:audio-1");
  ASSERT_FALSE(onCard.empty());
  EXPECT_EQ(fs::path(onCard).parent_path().filename(), "Books");
  const auto& sections = TestBooks().sectionSeconds;
  ASSERT_EQ(sections.size(), 3u);
  // Section 0 lies before the From point and is left out of the sum. MP3 audio comes in whole
  // frames with encoder padding, so the length is compared within 0.2 s.
  EXPECT_NEAR(Mp3Seconds(onCard), sections[1] + sections[2], 0.2);
  const std::string devicePath = "\\Books\\" + send::MakeDeviceName("urn:test:audio-1");
  // The title on the device is the book's title followed by the From and Through labels.
  EXPECT_EQ(DeviceTitle(devicePath), "A Small Book Chapter One through Chapter Two");
  DvAttributesEx record{};
  ASSERT_TRUE(window.Device().GetAttributesEx(devicePath, record));
  EXPECT_GT(record.audioStart, 0u) << "the copy begins at the From point";
  EXPECT_GT(record.sourceSize, record.audioStart) << "the book's whole length";
  EXPECT_TRUE(WorkFilesLeft().empty());
}

TEST_F(BooksOnCardTest, CancelInTheRangeDialogSendsNothing) {
  EXPECT_FALSE(window.SendFileList({TestBooks().audio}, ""));
  EXPECT_EQ(dialogs.bookShown, 1);
  EXPECT_TRUE(prompter.Texts().empty());
  EXPECT_TRUE(CardFiles().empty()) << testing::PrintToString(CardFiles());
  // A cancelled book stays on the window's list of files not sent, under the path it was given.
  EXPECT_EQ(window.NotSent(), std::vector<std::string>{TestBooks().audio});
  EXPECT_TRUE(WorkFilesLeft().empty());
}

TEST_F(BooksOnCardTest, TheDialogClosesWhenTheBooksMediumLeavesOrTheDeviceGoes) {
  // The book lies in the root of a "disc" that is taken out while the dialog is open.
  std::string disc = temp / "disc";
  // The callback deletes this folder, so it must be a copy; the books of TestBooks serve the other
  // tests.
  fs::copy(fs::path(TestBooks().audio).parent_path(), disc, fs::copy_options::recursive);
  dialogs.onBookRange = [&](books::BookRange& range) {
    fs::remove_all(disc);
    window.OnMediaChange(temp / "elsewhere", true);
    // The first change names a folder the book does not lie in and must leave the dialog open.
    // This one ends in a slash, and the dialogs are expected to get the root without it.
    window.OnMediaChange(disc + "/", true);
    return range.Accept(0, 0);
  };
  EXPECT_FALSE(window.SendFileList({disc + "/ncc.html"}, ""));
  EXPECT_EQ(dialogs.mediaLeft, (std::vector<std::string>{temp / "elsewhere", disc}));
  EXPECT_TRUE(dialogs.closedByRemoval);
  EXPECT_TRUE(prompter.Texts().empty());
  EXPECT_TRUE(CardFiles().empty());

  // Left at true, the flag would make the second half pass even if the loss of the device were not
  // reported.
  dialogs.closedByRemoval = false;
  dialogs.onBookRange = [&](books::BookRange& range) {
    // Detaching alone tells the window nothing; the connection check that follows does, while the
    // callback is still running and the dialog counts as open.
    EXPECT_EQ(QlCard({"detach", card}), 0);
    window.CheckDeviceConnection();
    return range.Accept(0, 0);
  };
  EXPECT_FALSE(window.SendFileList({TestBooks().audio}, ""));
  EXPECT_EQ(dialogs.deviceGone, 1);
  EXPECT_TRUE(dialogs.closedByRemoval);
  EXPECT_TRUE(CardFiles().empty());
}

TEST_F(BooksOnCardTest, AQueuedAudioBookThatFitsGoesWholeWithoutTheDialog) {
  std::string books = temp / "pending/DTBS";
  fs::create_directories(books);
  // A queued book is a folder below the queue folder, and its name, "Small Book", becomes the
  // book's folder on the card.
  fs::copy(fs::path(TestBooks().audio).parent_path(), books + "/Small Book", fs::copy_options::recursive);
  EXPECT_TRUE(window.SendQueuedBooks(books));
  EXPECT_EQ(dialogs.bookShown, 0);
  std::string onCard = CardFileOf("urn:test:audio-1");
  ASSERT_FALSE(onCard.empty());
  EXPECT_EQ(fs::path(onCard).parent_path().filename(), "Small Book");
  const auto& s = TestBooks().sectionSeconds;
  // All three sections are summed, since no range was asked for and the whole book must arrive.
  EXPECT_NEAR(Mp3Seconds(onCard), s[0] + s[1] + s[2], 0.2);
  // The path checked is the queue folder itself, which goes along with its last book.
  EXPECT_FALSE(fs::exists(books)) << "a book that reached the card leaves the queue";

  // Outside the queue the same book asks for its range.
  EXPECT_FALSE(window.SendFileList({TestBooks().audio}, ""));
  EXPECT_EQ(dialogs.bookShown, 1);
}

// Stand-in readers: each answers the requests its own way.
class FailingReaderTest : public BooksOnCardTest {
 protected:
  // Writes a shell script that takes the reader's place. The first line names the arguments for
  // the bodies: the book is the first, the base path of the work files the third and the request
  // the fourth. A body thus writes "$base.nav" and compares "$request" with /qltext or /qlstart.
  std::string Reader(const std::string& body) {
    std::string path = temp.Write("reader/tlr", "#!/bin/sh\nbook=\"$1\"; base=\"$3\"; request=\"$4\"\n" + body + "\n");
    // The script is started as a program, so it needs the execute permission.
    chmod(path.c_str(), 0700);
    return path;
  }
  std::string PidFile() { return temp / "reader.pid"; }
};

TEST_F(FailingReaderTest, EveryFailureEndsWithItsMessageAndNothingOnTheCard) {
  // The shell writes its own process id and exec then puts sleep in its place under the same id,
  // so the id in the file is that of the process that hangs.
  const std::string hang = "echo $$ > '" + std::string(temp / "reader.pid") + "'; exec sleep 60";
  // The doubled backslashes leave \n for the shell's printf to turn into line ends. The file has
  // an identifier, the audio type and three points, enough to get past the navigation step to the
  // /qlstart request.
  const std::string audioNav = "printf '#guid fake-1\\n#type audio\\n0 0 One\\n2000 1 Two\\n4000 2 End\\n' > \"$base.nav\"";
  struct Case {
    const char* name;
    std::string script;
    std::string message;
  } cases[] = {
      {"exits 2", "exit 2", "Error getting Digital Talking Book navigation info."},
      {"hangs past its time-out", hang, "Error getting Digital Talking Book navigation info."},
      {"writes a navigation file with broken lines",
       "printf '#guid fake-1\\n#type audio\\nzz top\\n\\001\\002\\n12\\n5 ffffffff Minus one\\n7 3\\n#pages 4\\n' > \"$base.nav\"",
       "Error loading navigation points.\nNo navigation points were found."},
      {"writes no identifier", "printf '#type text\\n#title T\\n' > \"$base.nav\"",
       "Unable to get the GUID for the specified Digital Talking Book."},
      {"writes no type", "printf '#guid fake-1\\n0 0 One\\n10 1 End\\n' > \"$base.nav\"",
       "This type of Digital Talking Book is not supported."},
      {"fails on the text",
       "printf '#guid fake-1\\n#type text\\n' > \"$base.nav\"\n[ \"$request\" = /qltext ] && { echo half > \"$base.txt\"; exit 2; }\nexit 0",
       "Error while getting text\nfrom the specified Digital Talking Book."},
      {"half writes the audio and fails", audioNav + "\n[ \"$request\" = /qlstart ] && { head -c 700 /dev/urandom > \"$base.mp3\"; exit 1; }\nexit 0",
       "Error while getting audio\nfrom the specified Digital Talking Book."},
      {"hangs on the audio", audioNav + "\n[ \"$request\" = /qlstart ] && { " + hang + "; }\nexit 0",
       "Error while getting audio\nfrom the specified Digital Talking Book."},
  };
  // With limits of 500 ms the hanging cases end in about half a second instead of the 60 s the
  // script would sleep.
  books::ReaderTimeouts shortWaits;
  shortWaits.navigationMs = shortWaits.extractionMs = 500;
  shortWaits.sliceMs = 100;
  window.SetReaderTimeouts(shortWaits);
  std::string book = PcFile("book/ncc.html", "<html/>");
  // Accepting the first choices takes the audio cases on to the extraction; a Cancel would end
  // them without a message.
  dialogs.onBookRange = [](books::BookRange& range) { return range.Accept(0, 0); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An id left by an earlier hanging case would otherwise be checked again for a script that
    // wrote none.
    std::remove(PidFile().c_str());
    window.SetReaderPath(Reader(c.script));
    prompter.Clear();
    EXPECT_FALSE(window.SendFileList({book}, ""));
    ASSERT_EQ(prompter.Texts(), std::vector<std::string>{c.message});
    EXPECT_TRUE(CardFiles().empty()) << testing::PrintToString(CardFiles());
    EXPECT_TRUE(WorkFilesLeft().empty()) << testing::PrintToString(WorkFilesLeft());
    std::string pid = testing_support::TempDir::Read(PidFile());
    // Signal 0 sends nothing and only asks whether the process exists. A process that ended but
    // was not waited for still exists, so ESRCH shows that the reader was both ended and reaped.
    if (!pid.empty()) EXPECT_TRUE(kill(std::stoi(pid), 0) != 0 && errno == ESRCH) << "the hung reader was ended";
  }
}

TEST_F(FailingReaderTest, AMissingReaderIsSaidAndCancelStopsTheBatch) {
  window.SetReaderPath("");
  std::string book = PcFile("book/ncc.html", "<html/>");
  std::string after = PcFile("after.txt");
  prompter.Answer(core::PromptResult::Cancel);
  EXPECT_FALSE(window.SendFileList({book, after}, ""));
  // One message means that the second file was not even tried.
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_EQ(prompter.Messages()[0].text, "Unable to send Digital Talking Books.\nTomeline Reader is not installed.");
  EXPECT_EQ(prompter.Messages()[0].options.buttons, core::PromptButtons::OkCancel);
  EXPECT_FALSE(CardHas("after.txt")) << "Cancel stops the batch";
}

TEST_F(FailingReaderTest, CancelDuringTheWaitEndsTheReaderAndTheBatch) {
  // kNoTimeout stands where the test above had its 500 ms limits, so the sleeping reader is ended
  // by the Cancel and not by a time-out.
  window.SetReaderTimeouts({books::kNoTimeout, 1000, books::kNoTimeout, 100});
  window.SetReaderPath(Reader("echo $$ > '" + PidFile() + "'; exec sleep 60"));
  // The cancel comes at the fourth update and not at once, because the script needs time to write
  // its id, which is read below.
  progress.log.cancelAtUpdate = 4;
  std::string book = PcFile("book/ncc.html", "<html/>");
  std::string after = PcFile("after.txt");
  EXPECT_FALSE(window.SendFileList({book, after}, ""));
  EXPECT_TRUE(prompter.Texts().empty()) << testing::PrintToString(prompter.Texts());
  EXPECT_FALSE(CardHas("after.txt"));
  std::string pid = testing_support::TempDir::Read(PidFile());
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(kill(std::stoi(pid), 0) != 0 && errno == ESRCH);
}

TEST_F(BooksOnCardTest, ABookOnADiscIsSentWhenTheDeviceIsThereAndTheWindowReady) {
  std::string disc = temp / "disc";
  fs::copy(fs::path(TestBooks().text).parent_path(), disc, fs::copy_options::recursive);
  view.enabled = false;  // a dialog is open: found, not sent
  // FindTalkingBook answers two questions: it returns whether a book is there, and sets result to
  // whether the book was sent.
  bool result = false;
  EXPECT_TRUE(window.FindTalkingBook(disc, &result));
  EXPECT_FALSE(result);
  EXPECT_TRUE(CardFiles().empty());
  view.enabled = true;
  EXPECT_TRUE(window.FindTalkingBook(disc, &result));
  EXPECT_TRUE(result);
  EXPECT_FALSE(CardFileOf("urn:test:text-1").empty());
  EXPECT_FALSE(window.FindTalkingBook(temp / "pc", &result)) << "no book there";
}

TEST_F(BooksOnCardTest, AProtectedAudioBookAsksForItsRangeOnceACopyIsOnTheDevice) {
  std::string book = PcFile("story.aa", std::string(3000000, 'a'));
  EXPECT_TRUE(window.SendFileList({book}, ""));
  EXPECT_EQ(dialogs.audioShown, 0) << "a book that fits and is not on the device goes whole";
  ASSERT_TRUE(CardHas("story.aa"));
  EXPECT_EQ(fs::file_size(OnCard("story.aa")), 3000000u);

  EXPECT_FALSE(window.SendFileList({book}, "")) << "Cancel sends nothing";
  EXPECT_EQ(dialogs.audioShown, 1);
  // Five minutes are 300 s and give 1,200,000 bytes, which is 4000 bytes a second; the whole file
  // of 3,000,000 bytes would be 12.5 minutes. The shorter copy takes the place of the whole one
  // under the same name.
  dialogs.audioRangeOk = true;  // the first length: five minutes from the beginning
  EXPECT_TRUE(window.SendFileList({book}, ""));
  EXPECT_EQ(fs::file_size(OnCard("story.aa")), 1200000u);
}

}  // namespace
}  // namespace window_test
