// Talking books with the real program: a book handed to the running window
// goes through the staged reader and its range dialog (answered by the
// automation seam), and a text book sent from the command line lands as text.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

#include "AudioFormat.h"
#include "MonoAudioFile.h"
#include "QlRun.h"
#include "BookLengths.h"
#include "TestBooks.h"
#include "send/SendRules.h"

using e2e::FirstInstance;
using e2e::QlSandbox;
namespace fs = std::filesystem;

namespace {

using reader_test::Mp3Seconds;
using reader_test::SmilSeconds;



// A DAISY 2.02 audio book of three sections, one SMIL file each.
std::string MakeAudioBook(const std::string& folder) {
  reader_test::BookPlan plan;
  plan.identifier = "urn:e2e:audio";
  plan.title = "A Small Book";
  plan.sections = {{"A Small Book", "By the test suite.", 0, 1},
                   {"Chapter One", "The first chapter begins here.", 0, 1},
                   {"Chapter Two", "The second chapter ends the book.", 0, 1}};
  return reader_test::MakeDaisy202(plan, folder);
}

TEST(QlBooksTest, AnAudioRangeChosenInTheWindowLandsAsOneMp3) {
  QlSandbox box;
  std::string card = box.AttachCard();
  std::string book = MakeAudioBook(box.Dir() / "pc/audio book");
  ASSERT_FALSE(book.empty());
  FirstInstance first(box, "range=2-3");
  ASSERT_TRUE(box.WaitForLog("device list: ")) << box.Log();
  EXPECT_EQ(box.Run({"/q", "/qlfolder", "\\Books", book}), 0) << box.Log();
  EXPECT_NE(box.Log().find("book range dialog: A Small Book|Chapter One|Chapter Two|"), std::string::npos) << box.Log();
  std::string onCard = card + "/Books/" + send::MakeDeviceName("urn:e2e:audio");
  ASSERT_TRUE(fs::exists(onCard)) << box.Log();
  double expected = SmilSeconds(fs::path(book).parent_path() / "s1.smil") + SmilSeconds(fs::path(book).parent_path() / "s2.smil");
  EXPECT_NEAR(Mp3Seconds(onCard), expected, 0.2);
}

TEST(QlBooksTest, CancelInTheRangeDialogSendsNothing) {
  QlSandbox box;
  std::string card = box.AttachCard();
  std::string book = MakeAudioBook(box.Dir() / "pc/audio");
  ASSERT_FALSE(book.empty());
  FirstInstance first(box, "cancel");
  ASSERT_TRUE(box.WaitForLog("device list: ")) << box.Log();
  EXPECT_EQ(box.Run({"/q", "/qlfolder", "\\Books", book}), 1) << box.Log();
  EXPECT_NE(box.Log().find("book range dialog: "), std::string::npos) << box.Log();
  EXPECT_FALSE(fs::exists(card + "/Books/" + send::MakeDeviceName("urn:e2e:audio")));
  EXPECT_EQ(box.Log().find("message: "), std::string::npos) << "Cancel is no failure to report";
}

TEST(QlBooksTest, ATextBookFromTheCommandLineLandsAsTextUnderItsIdentifier) {
  QlSandbox box;
  std::string card = box.AttachCard();
  reader_test::BookPlan plan = reader_test::StandardBook(false);
  plan.identifier = "urn:e2e:text";
  std::string book = reader_test::MakeDaisy3(plan, box.Dir() / "pc/text");
  ASSERT_FALSE(book.empty());
  EXPECT_EQ(box.Run({"/q", book}), 0) << box.Log();
  std::string text = testing_support::TempDir::Read(card + "/" + send::MakeDeviceName("urn:e2e:text"));
  EXPECT_NE(text.find("The second chapter ends the book."), std::string::npos) << box.Log();
  // The reader program writes a paragraph a line; each stays a line.
  EXPECT_NE(text.find("\r\nThe first chapter begins here.\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Chapter Two\r\nThe second chapter ends the book.\r\n"), std::string::npos) << text;
}

// A book's folder sent as a folder sends the book once and none of its
// parts (audio, SMIL, the package), and the send succeeds.
TEST(QlBooksTest, ABookFolderSentAsAFolderSendsTheBookOnly) {
  QlSandbox box;
  std::string card = box.AttachCard();
  reader_test::BookPlan plan = reader_test::StandardBook(false);
  plan.identifier = "urn:e2e:folder";
  std::string book = reader_test::MakeDaisy3(plan, box.Dir() / "pc/whole book");
  ASSERT_FALSE(book.empty());
  EXPECT_EQ(box.Run({"/q", box.Dir() / "pc/whole book"}), 0) << box.Log();
  std::vector<std::string> onCard;
  for (const auto& entry : fs::recursive_directory_iterator(card))
    if (entry.is_regular_file() && entry.path().string().find("/.", card.size()) == std::string::npos)
      onCard.push_back(entry.path().string());
  for (const std::string& path : onCard)
    for (const char* part : {".smil", ".mp3", ".opf", ".ncx", ".xml"})
      EXPECT_EQ(path.find(part), std::string::npos) << path << "\n" << box.Log();
  EXPECT_EQ(std::count(onCard.begin(), onCard.end(), card + "/" + send::MakeDeviceName("urn:e2e:folder")), 1)
      << box.Log();
}

}  // namespace
