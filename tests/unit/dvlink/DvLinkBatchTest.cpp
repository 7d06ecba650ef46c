// Ending a batch of sends: one flush of the card, copies read back from the
// medium, a card pulled before the flush, and what the next attach repairs.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <fstream>
#include <thread>

#include "CardFixture.h"

namespace dvlink_test {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

class BatchTest : public CardTest {
 protected:
  void SetUp() override {
    CardTest::SetUp();
    // Room for files of a few megabytes; attached again so the library sees it.
    ASSERT_EQ(QlCard({"set", card, "--capacity", "64M"}), 0);
    ASSERT_EQ(QlCard({"detach", card}), 0);
    ASSERT_EQ(QlCard({"attach", card}), 0);
    ASSERT_NE(binding.IsConnected(), 0);
  }
  struct Confirmation {
    int32_t result = -1;
    std::vector<std::string> unconfirmed;
    bool complete = false;
  };
  Confirmation Confirm(bool verify) {
    Confirmation c;
    c.result = binding.ConfirmBatch(verify, c.unconfirmed, c.complete);
    return c;
  }
  std::string ErrorText() {
    std::string text;
    binding.GetErrorMessage(text);
    return text;
  }
};

TEST_F(BatchTest, AConfirmedBatchIsFlushedAndReadBack) {
  const std::string a = PcFile("a.txt", "some text\n"), b = PcFile("b.mp3", std::string(300000, 'b'));
  ASSERT_EQ(Send(a, "\\a.txt"), 1);
  ASSERT_EQ(Send(b, "\\b.mp3"), 1);
  Confirmation c = Confirm(true);
  EXPECT_EQ(c.result, 1) << ErrorText();
  EXPECT_TRUE(c.unconfirmed.empty());
  // The batch is over: confirming again has nothing left to confirm.
  EXPECT_EQ(Confirm(true).result, 1);
}

TEST_F(BatchTest, ReadingBackMovesTheProgressAndCanBeCancelled) {
  const std::string a = PcFile("long.mp3", std::string(3u << 20, 'l')), b = PcFile("b.txt", "b\n");
  ASSERT_EQ(Send(a, "\\long.mp3"), 1);
  ASSERT_EQ(Send(b, "\\b.txt"), 1);
  progressLog.calls.clear();
  ASSERT_EQ(Confirm(true).result, 1) << ErrorText();
  int checks = 0;
  for (const auto& call : progressLog.calls) checks += call.phase == DV_PHASE_VERIFY;
  EXPECT_GE(checks, 3) << "every MiB read back is heard";
  ASSERT_FALSE(progressLog.calls.empty());
  EXPECT_EQ(progressLog.calls.back().done, progressLog.calls.back().total);

  ASSERT_EQ(Send(a, "\\long.mp3"), 1);
  ASSERT_EQ(Send(b, "\\b.txt"), 1);
  progressLog.calls.clear();
  progressLog.cancelAfter = 1;
  Confirmation c = Confirm(true);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_CANCELLED);
  EXPECT_EQ(c.unconfirmed, (std::vector<std::string>{a, b})) << "what was not read back is not confirmed";
}

TEST_F(BatchTest, ACardPulledBeforeTheFlushConfirmsNothingAndLeavesNoHalfFile) {
  const std::string text = PcFile("a.txt", "first\nsecond\n");
  const std::string song = PcFile("song.mp3", std::string(500000, 's'));
  ASSERT_EQ(Send(text, "\\a.txt"), 1);
  ASSERT_EQ(Send(song, "\\song.mp3"), 1);
  ASSERT_EQ(QlCard({"fault", card, "--remove-before-flush"}), 0);
  Confirmation c = Confirm(true);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_NOT_CONNECTED);
  EXPECT_EQ(c.unconfirmed, (std::vector<std::string>{text, song}));
  EXPECT_TRUE(c.complete);
  EXPECT_EQ(binding.IsConnected(), 0);
  // Whatever has a real name on the card is whole.
  EXPECT_EQ(TemporaryFiles(), 0);
  EXPECT_EQ(fs::file_size(OnCard("song.mp3")), 500000u);
  EXPECT_EQ(TempDir::Read(OnCard("a.txt")), "first\r\nsecond\r\n");

  // The fault was used up: attached again, the next batch is confirmed.
  ASSERT_EQ(QlCard({"attach", card}), 0);
  ASSERT_NE(binding.IsConnected(), 0);
  ASSERT_EQ(Send(text, "\\a.txt"), 1);
  EXPECT_EQ(Confirm(false).result, 1) << ErrorText();
}

TEST_F(BatchTest, ACardThatLeftDuringTheBatchConfirmsNoneOfItsFiles) {
  const std::string a = PcFile("a.mp3", "aaaa"), b = PcFile("b.mp3", std::string(400 * 1024, 'b'));
  ASSERT_EQ(Send(a, "\\a.mp3"), 1);
  ASSERT_EQ(QlCard({"fault", card, "--remove-after", "150000"}), 0);
  EXPECT_EQ(Send(b, "\\b.mp3"), 0);
  ASSERT_EQ(QlCard({"attach", card}), 0);
  Confirmation c = Confirm(false);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_NOT_CONNECTED);
  EXPECT_EQ(c.unconfirmed, std::vector<std::string>{a}) << "a.mp3 went out before the card left";
}

TEST_F(BatchTest, VerificationCatchesABitFlippedOnTheCard) {
  struct Case {
    std::string name, content;
  };
  const std::vector<Case> cases = {
      {"copied.mp3", std::string(300000, 'm')},                    // compared with its source
      {"converted.txt", "caf\xE9\nline two\n\nparagraph\n"},       // compared with the converted bytes' hash
      {"braille.brf", ",a brl\f#b\r\n" + std::string(5000, 'x')},  // kept byte for byte
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::string good = PcFile("good-" + k.name, k.content), bad = PcFile(k.name, k.content);
    ASSERT_EQ(Send(good, "\\good-" + k.name), 1);
    ASSERT_EQ(QlCard({"fault", card, "--flip-bit"}), 0);
    ASSERT_EQ(Send(bad, "\\" + k.name), 1);
    Confirmation c = Confirm(true);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.unconfirmed, std::vector<std::string>{bad}) << "only the damaged copy";
    EXPECT_EQ(ErrorNumber(), DV_ERR_LIBRARY);
    EXPECT_NE(ErrorText().find("'" + k.name + "'"), std::string::npos) << ErrorText();
    EXPECT_NE(ErrorText().find("It was removed from the Quillet."), std::string::npos) << ErrorText();
    EXPECT_FALSE(fs::exists(OnCard(k.name))) << "the reader must not play a damaged copy";
    EXPECT_TRUE(fs::exists(OnCard("good-" + k.name)));
  }
  // Without verification only the flush is confirmed.
  ASSERT_EQ(QlCard({"fault", card, "--flip-bit"}), 0);
  ASSERT_EQ(Send(PcFile("x.mp3", "xxxxxxxx"), "\\x.mp3"), 1);
  EXPECT_EQ(Confirm(false).result, 1);
}

TEST_F(BatchTest, ASourceChangedAfterItWasSentIsNotConfirmed) {
  const std::string a = PcFile("a.mp3", "original");
  ASSERT_EQ(Send(a, "\\a.mp3"), 1);
  std::ofstream(a, std::ios::app) << " and more";
  Confirmation c = Confirm(true);
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(c.unconfirmed, std::vector<std::string>{a});
  EXPECT_NE(ErrorText().find("changed on the PC"), std::string::npos) << ErrorText();
  EXPECT_TRUE(fs::exists(OnCard("a.mp3"))) << "the copy itself is whole: it stays";
}

TEST_F(BatchTest, AFolderGivenWhereAFileBelongsIsNamed) {
  fs::create_directories(temp / "pc/Folder");
  EXPECT_EQ(Send(temp / "pc/Folder", "\\x.txt"), 0);
  EXPECT_EQ(ErrorNumber(), DV_ERR_NOT_A_FILE);
  EXPECT_EQ(ErrorText(), "Function requires a file, but a folder was specified: '" + temp / "pc/Folder" + "'.");
  ASSERT_EQ(binding.MakeFolder("\\Books"), 1);
  EXPECT_EQ(Send(PcFile("a.txt", "a\n"), "\\Books"), 0);
  EXPECT_NE(ErrorText().find("'\\Books'"), std::string::npos) << ErrorText();
}

TEST_F(BatchTest, AMultiMegabyteSendMovesTheProgressSeveralTimes) {
  std::string text;
  while (text.size() < 3u << 20) text += "A line of a long book that goes on and on.\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"long.mp3", std::string(3u << 20, 'a')},
      {"long.txt", text},
  };
  for (const auto& [name, content] : cases) {
    SCOPED_TRACE(name);
    progressLog.calls.clear();
    ASSERT_EQ(Send(PcFile(name, content), "\\" + name), 1);
    int writes = 0, last = -1;
    for (const auto& call : progressLog.calls) {
      if (call.phase != DV_PHASE_WRITE) continue;
      ++writes;
      EXPECT_GE(call.done, last);
      EXPECT_LE(call.done, call.total);
      last = call.done;
    }
    EXPECT_GE(writes, 4) << "the progress moves inside the file, not only at its ends";
    EXPECT_EQ(last, progressLog.calls.back().total);
  }
}

TEST_F(BatchTest, ACardPulledRightAfterTheTargetWasAskedForIsNeverCalledStored) {
  // A send that follows at once the question whether its target exists
  // takes the card as that question found it; a card pulled in between must
  // still make the batch fail, however soon the send follows.
  const std::string a = PcFile("a.txt", "first\n"), b = PcFile("b.txt", "second\n");
  ASSERT_EQ(Send(a, "\\a.txt"), 1);
  int32_t kind = 0;
  EXPECT_EQ(binding.Exists("\\b.txt", kind), 0);
  ASSERT_EQ(QlCard({"detach", card}), 0);
  Send(b, "\\b.txt");  // may still reach the card's folder
  Confirmation c = Confirm(false);
  EXPECT_EQ(c.result, 0);
  EXPECT_NE(std::find(c.unconfirmed.begin(), c.unconfirmed.end(), a), c.unconfirmed.end());
  // The next call looks for the card again.
  EXPECT_EQ(binding.Exists("\\a.txt", kind), 0);
}

TEST_F(BatchTest, ReattachingForgetsTheAttributesOfFilesThatAreGone) {
  ASSERT_EQ(Send(PcFile("kept.mp3", "k"), "\\kept.mp3", "Kept"), 1);
  ASSERT_EQ(Send(PcFile("lost.mp3", "l"), "\\lost.mp3", "Lost"), 1);
  ASSERT_EQ(Confirm(false).result, 1);
  // The card was pulled while a later file and its attributes were written:
  // the file is gone and the log ends in a torn line.
  ASSERT_EQ(QlCard({"detach", card}), 0);
  fs::remove(OnCard("lost.mp3"));
  std::ofstream(OnCard(".quillet/attributes"), std::ios::app) << "S\ttorn";
  ASSERT_EQ(QlCard({"attach", card}), 0);
  ASSERT_NE(binding.IsConnected(), 0);
  const std::string log = TempDir::Read(OnCard(".quillet/attributes"));
  EXPECT_EQ(log.find("lost.mp3"), std::string::npos) << log;
  EXPECT_NE(log.find("kept.mp3"), std::string::npos) << log;

  // A change after a torn line is not swallowed by it.
  std::ofstream(OnCard(".quillet/attributes"), std::ios::app) << "S\ttorn";
  ASSERT_EQ(binding.LockFile("\\kept.mp3", 1), 1);
  int32_t locked = 0;
  ASSERT_EQ(binding.IsLocked("\\kept.mp3", locked), 1);
  EXPECT_EQ(locked, 1);

  // A torn line is cut off, never completed: "D kept.mp3" torn from the
  // removal of "kept.mp3.old" must not unlock the file at the next reading.
  std::ofstream(OnCard(".quillet/attributes"), std::ios::app) << "D\tkept.mp3";
  ASSERT_EQ(Send(PcFile("other.mp3", "o"), "\\other.mp3", "Other"), 1);
  ASSERT_EQ(Confirm(false).result, 1);
  const std::string after = TempDir::Read(OnCard(".quillet/attributes"));
  EXPECT_EQ(after.find("D\tkept.mp3"), std::string::npos) << after;
  EXPECT_NE(after.find("other.mp3"), std::string::npos) << after;
  locked = 0;
  ASSERT_EQ(binding.IsLocked("\\kept.mp3", locked), 1);
  EXPECT_EQ(locked, 1);
}

TEST_F(BatchTest, ANameThatDiffersInCaseIsFoundAfterTheFolderChangesOutside) {
  ASSERT_EQ(binding.MakeFolder("\\Music"), 1);
  ASSERT_EQ(Send(PcFile("a.mp3", "a"), "\\Music\\a.mp3"), 1);  // the folder is now indexed
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a later time of change
  std::ofstream(OnCard("Music/B.mp3")) << "old";                // made through the PC's own file system
  ASSERT_EQ(Send(PcFile("b.mp3", "new"), "\\Music\\b.MP3"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("Music/B.mp3")), "new");
  EXPECT_FALSE(CardHas("Music/b.MP3"));
  // And the index follows the batch's own writes.
  ASSERT_EQ(Send(PcFile("c.mp3", "c1"), "\\Music\\Chapter.mp3"), 1);
  ASSERT_EQ(Send(PcFile("c2.mp3", "c2"), "\\Music\\CHAPTER.MP3"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("Music/Chapter.mp3")), "c2");
  EXPECT_FALSE(CardHas("Music/CHAPTER.MP3"));
}

TEST_F(BatchTest, SettingsAreReadAtTheStartOfEachBatch) {
  // Read once per batch, not per file: a change made while a batch is sent
  // counts from the next batch, never later.
  const std::string settings = "config/OVR/Quillet Transfer/settings.ini";
  temp.Write(settings, "[Settings]\nFileNameAsTitle=0\n");
  temp.Write("data/sections.ini", "[Sections]\n1=Chapter\n");
  const std::string text = "chapter one\nPART two\n";
  const std::string plain = PcFile("plain.txt", "text");
  std::string title = "unchanged";

  ASSERT_EQ(binding.GetDefaultFileTitle(plain, title), 1);
  EXPECT_EQ(title, "");
  ASSERT_EQ(Send(PcFile("a.txt", text), "\\a.txt"), 1);
  temp.Write(settings, "[Settings]\nFileNameAsTitle=1\n");
  temp.Write("data/sections.ini", "[Sections]\n1=Part\n");
  ASSERT_EQ(binding.GetDefaultFileTitle(plain, title), 1);
  EXPECT_EQ(title, "") << "the batch keeps the title setting it began with";
  ASSERT_EQ(Send(PcFile("b.txt", text), "\\b.txt"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("b.txt")), "\x1d" "chapter one\r\nPART two\r\n");
  ASSERT_EQ(Confirm(false).result, 1);

  ASSERT_EQ(binding.GetDefaultFileTitle(plain, title), 1);
  EXPECT_EQ(title, "plain");
  ASSERT_EQ(Send(PcFile("c.txt", text), "\\c.txt"), 1);
  EXPECT_EQ(TempDir::Read(OnCard("c.txt")), "chapter one\r\n\x1dPART two\r\n");
  ASSERT_EQ(Confirm(false).result, 1);
}

TEST_F(BatchTest, AttributesWrittenAroundAnOutsideChangeOfTheLogAreKept) {
  // The batch keeps the attribute log open; whatever happens to the log
  // between two sends, what the batch wrote after it reads back whole.
  const std::string log = OnCard(".quillet/attributes");
  auto titleOf = [&](const std::string& name) {
    char title[256] = {};
    DvAttributes record;
    std::memset(&record, 0, sizeof record);
    record.title = title;
    record.titleCapacity = 255;
    return binding.GetAttributes("\\" + name, record) == 1 ? std::string(title) : std::string("(none)");
  };
  struct Case {
    const char* what;
    std::function<void()> change;
    bool firstKept;  // the title written before the change
  };
  const std::vector<Case> cases = {
      {"a line torn by a pull", [&] { std::ofstream(log, std::ios::app) << "S\tTorn"; }, true},
      {"the log removed", [&] { fs::remove(log); }, false},
      {"the log replaced by a copy",
       [&] {
         const std::string text = TempDir::Read(log);
         std::ofstream(log + ".new") << text;
         fs::rename(log + ".new", log);
       },
       true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string first = "first" + std::to_string(n) + ".mp3", second = "second" + std::to_string(n) + ".mp3";
    ++n;
    ASSERT_EQ(Send(PcFile(first, "one"), "\\" + first, "First title"), 1);
    c.change();
    ASSERT_EQ(Send(PcFile(second, "two"), "\\" + second, "Second title"), 1);
    ASSERT_EQ(Confirm(false).result, 1);
    EXPECT_EQ(titleOf(second), "Second title");
    EXPECT_EQ(titleOf(first), c.firstKept ? "First title" : "");
    const std::string stored = TempDir::Read(log);
    EXPECT_EQ(stored.rfind("QUILLET ATTRIBUTES 1\n", 0), 0u) << stored;
    EXPECT_EQ(stored.find("Torn"), std::string::npos) << "a torn line is cut off, never completed";
  }
}

}  // namespace
}  // namespace dvlink_test
