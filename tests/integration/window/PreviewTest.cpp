// The preview pane of the main window against the staged engines and
// plug-ins: what the pane shows for each kind of file, when it is filled,
// the caret kept per visit, the keys, and what plays and stops.
#include "WindowOnCard.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "TestBooks.h"
#include "books/ReaderRun.h"
#include "resources/ids.h"
#include "support/AaFixture.h"

namespace window_test {
namespace {

namespace fs = std::filesystem;

// A mono 16-bit WAV of silence.
std::string Wav(double seconds) {
  const uint32_t rate = 8000, bytes = static_cast<uint32_t>(seconds * rate) * 2;
  std::string out = "RIFF";
  auto u32 = [&out](uint32_t v) { for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF); };
  auto u16 = [&out](uint16_t v) { out += static_cast<char>(v & 0xFF); out += static_cast<char>(v >> 8); };
  u32(36 + bytes);
  out += "WAVEfmt ";
  u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
  out += "data";
  u32(bytes);
  return out + std::string(bytes, '\0');
}

class PreviewTest : public WindowOnCard {
 protected:
  // Selects files in the PC browser, as the user's arrows do.
  void SelectPc(const std::vector<std::string>& paths) {
    view.pcSelection = paths;
    window.OnFileNameChange();
  }
  // An MP3 with tags, made by lame from a WAV.
  std::string TaggedMp3(const std::string& name, const std::vector<std::string>& tagArgs) {
    const std::string wav = PcFile(name + ".wav", Wav(2.0));
    const std::string mp3 = temp / ("pc/" + name);
    std::string command = "lame --quiet";
    for (const std::string& a : tagArgs) command += " '" + a + "'";
    command += " '" + wav + "' '" + mp3 + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return mp3;
  }
  bool Playing() const { return window.Preview().IsPlaying(); }
};

TEST_F(PreviewTest, OneTextFileSelectedFillsThePaneWithItsCleanedText) {
  const std::string path = PcFile("Notes: \xC3\xA9t\xC3\xA9.txt", "\n\n  Hello    world\n\n\n\nnext line\f\n");
  SelectPc({path});
  EXPECT_EQ(view.previewText, "Hello world\r\n\r\nnext line\r\n");
  EXPECT_EQ(window.LastPreviewed(), path);
}

TEST_F(PreviewTest, TextsOfEveryKindReachThePaneAsUtf8) {
  struct Case {
    const char* name;
    std::string content;
    std::string shown;
  } cases[] = {
      {"latin1.txt", "caf\xE9\n", "caf\xC3\xA9\r\n"},
      {"utf16.txt", std::string("\xFF\xFEh\0i\0\n\0", 8), "hi\r\n"},
      {"README", "no extension\n", "no extension\r\n"},
      {"page.html", "<html><body><p>Hello <b>there</b></p></body></html>", "Hello there"},
      {"fox.brf", ",! qk br{n fox4\n", "The quick brown fox.\r\n"},
      {"cut.txt", std::string(40000, 'a'), std::string(16384, 'a')},
      {"empty.txt", "", ""},
  };
  for (const Case& c : cases) {
    SelectPc({PcFile(c.name, c.content)});
    window.WaitForPreviewReading();  // a document is read in the background
    EXPECT_EQ(view.previewText, c.shown) << c.name;
  }
}

// Arrowing through a folder of documents never waits for one to be read:
// the pane fills with the text of the file selected last, and a document
// the user moved past is never shown.
TEST_F(PreviewTest, DocumentsAreReadInTheBackgroundAndOnlyTheLastSelectedIsShown) {
  const std::string fixtures = std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/";
  const std::string text = PcFile("c.txt", "gamma\n");
  struct Case {
    const char* what;
    std::vector<std::string> selections;
    std::string startsWith;
  } cases[] = {
      {"a document, then a text", {fixtures + "mill.epub", text}, "gamma"},
      {"a text, then a document", {text, fixtures + "harbour.docx"}, "The Harbour"},
      {"three documents", {fixtures + "harbour.docx", fixtures + "mill.odt", fixtures + "mill.epub"}, "The Mill"},
  };
  for (const Case& c : cases) {
    for (const std::string& path : c.selections) {
      SelectPc({path});
      // The window's thread shows a document's text only when it serves
      // the reading's result: right after the selection the pane is empty.
      if (path != text) EXPECT_EQ(view.previewText, "") << c.what;
    }
    window.WaitForPreviewReading();
    EXPECT_EQ(view.previewText.rfind(c.startsWith, 0), 0u) << c.what << ": " << view.previewText.substr(0, 80);
    EXPECT_EQ(window.LastPreviewed(), c.selections.back()) << c.what;
  }
}

// A PDF's pages are marked by form feeds in its text: the pane shows none.
TEST_F(PreviewTest, APdfsPreviewShowsItsTextWithoutPageMarks) {
  const std::string fixtures = std::string(QUILLET_SOURCE_DIR) + "/tests/fixtures/documents/";
  SelectPc({fixtures + "pages.pdf"});
  window.WaitForPreviewReading();
  EXPECT_EQ(view.previewText.rfind("The Keepers of Skerrow Point", 0), 0u);
  EXPECT_EQ(view.previewText.find('\f'), std::string::npos);
  EXPECT_NE(view.previewText.find("as solemnly as it\r\nrecords the gales."), std::string::npos);
}

TEST_F(PreviewTest, WhatASelectionClearsAndWhatItPreviews) {
  const std::string text = PcFile("a.txt", "alpha\n");
  const std::string other = PcFile("b.txt", "beta\n");
  const std::string folder = temp / "pc";
  const std::string photo = PcFile("photo.jpg", "JPEG");
  struct Case {
    const char* what;
    std::vector<std::string> selection;
    long autoPreview;
    std::string shown, remembered;
  } cases[] = {
      {"one file", {text}, 1, "alpha\r\n", text},
      {"two files", {text, other}, 1, "", ""},
      {"a folder", {folder}, 1, "", ""},
      {"nothing", {}, 1, "", ""},
      {"a kind the pane does not show", {photo}, 1, "", ""},
      {"AutoPreview off", {text}, 0, "", ""},
  };
  for (const Case& c : cases) {
    window.Settings().AutoPreview = 1;
    SelectPc({other});
    window.Settings().AutoPreview = c.autoPreview;
    SelectPc(c.selection);
    EXPECT_EQ(view.previewText, c.shown) << c.what;
    EXPECT_EQ(window.LastPreviewed(), c.remembered) << c.what;
  }
}

TEST_F(PreviewTest, ASpecialFileNamedLikeTextIsNotReadAndHoldsNothingUp) {
  const std::string pipe = temp / "pc/pipe.txt";
  std::filesystem::create_directories(temp / "pc");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  SelectPc({pipe});  // a read would wait for a writer forever
  EXPECT_EQ(view.previewText, "");
}

TEST_F(PreviewTest, MovingIntoThePanePreviewsAndKeepsTheCaretOfTheLastVisit) {
  window.Settings().AutoPreview = 0;
  const std::string a = PcFile("a.txt", "first file, a longer line\n");
  SelectPc({a});
  EXPECT_EQ(view.previewText, "") << "AutoPreview off: nothing on selection";
  window.OnPreviewFocused();
  EXPECT_EQ(view.previewText, "first file, a longer line\r\n");
  EXPECT_EQ(view.previewCarets.back(), 0);
  // The user moves the caret, leaves and comes back: it is where it was, and
  // the same file is not previewed again.
  view.previewSelectionStart = 7;
  window.OnPreviewLeft();
  const size_t shown = view.previewTexts.size();
  window.OnPreviewFocused();
  EXPECT_EQ(view.previewCarets.back(), 7);
  EXPECT_EQ(view.previewTexts.size(), shown);
  // Another file: previewed on the next visit, from its start.
  window.OnPreviewLeft();
  SelectPc({PcFile("b.txt", "second\n")});
  window.OnPreviewFocused();
  EXPECT_EQ(view.previewText, "second\r\n");
  EXPECT_EQ(view.previewCarets.back(), 0);
}

TEST_F(PreviewTest, F7PreviewsTheLastFileAgainEvenWithAutoPreviewOff) {
  const std::string a = PcFile("a.txt", "before\n");
  SelectPc({a});
  window.Settings().AutoPreview = 0;
  std::ofstream(a, std::ios::trunc) << "after\n";
  window.OnCommand(res::ID_PLAY_AGAIN);
  EXPECT_EQ(view.previewText, "after\r\n");
  EXPECT_EQ(window.LastPreviewed(), a);
  // Nothing previewed yet: F7 leaves the pane empty and does not beep.
  SelectPc({});
  window.OnCommand(res::ID_PLAY_AGAIN);
  EXPECT_EQ(view.previewText, "");
  EXPECT_EQ(prompter.Beeps(), 0);
}

TEST_F(PreviewTest, ARecordingShowsItsTagsAndLengthWhileItPlays) {
  const std::string tagged = TaggedMp3("tagged.mp3", {"--tt", "Chapter One", "--ta", "A. Writer", "--ty", "2001"});
  const std::string plain = TaggedMp3("plain.mp3", {});
  const std::string wav = PcFile("voice.wav", Wav(2.0));
  struct Case {
    std::string path, shown;
  } cases[] = {
      {tagged, "Previewing " + tagged + "\r\nTitle: Chapter One\r\nArtist: A. Writer\r\nYear: 2001\r\nTime: 00:00:02"},
      {plain, "Previewing " + plain + "\r\nTime: 00:00:02"},
      {wav, "Previewing " + wav + "\r\nTime: 00:00:02"},
  };
  for (const Case& c : cases) {
    SelectPc({c.path});
    EXPECT_EQ(view.previewText, c.shown);
    EXPECT_TRUE(Playing()) << c.path;
  }
  // Escape stops it; the recording is the user's and stays.
  window.OnCommand(res::ID_ESCAPE);
  EXPECT_EQ(window.Preview().Player(), -1);
  EXPECT_TRUE(std::filesystem::exists(wav));
  EXPECT_EQ(view.previewText, "Previewing " + wav + "\r\nTime: 00:00:02") << "Escape stops the sound, not the text";
}

TEST_F(PreviewTest, ABrokenRecordingLeavesThePaneEmpty) {
  SelectPc({PcFile("broken.mp3", "not audio at all")});
  EXPECT_EQ(view.previewText, "");
  EXPECT_EQ(window.Preview().Player(), -1);
}

TEST_F(PreviewTest, AnAudioBookShowsItsHeaderAndPlaysASpokenSampleUntilTheNextStop) {
  const std::string book =
      PcFile("Hobbit.aa", testing_support::AaBook({{"title", "The Hobbit"}, {"description", "There and back again."}}));
  SelectPc({book});
  EXPECT_EQ(view.previewText, "Previewing " + book +
                                  "\r\nTitle: The Hobbit\r\nDescription: There and back again.\r\n"
                                  "Sample: the title and description, spoken");
  EXPECT_TRUE(Playing());
  const std::string sample = window.Preview().TemporaryFile();
  ASSERT_FALSE(sample.empty());
  EXPECT_EQ(std::filesystem::path(sample).parent_path(), std::filesystem::path(window.Settings().TempPath));
  EXPECT_TRUE(std::filesystem::exists(sample));
  EXPECT_TRUE(std::filesystem::exists(book));
  // Selecting a folder clears the pane and stops the sample, which goes.
  SelectPc({temp / "pc"});
  EXPECT_EQ(view.previewText, "");
  EXPECT_FALSE(std::filesystem::exists(sample));
  EXPECT_TRUE(std::filesystem::exists(book)) << "the book itself is never deleted";

  SelectPc({PcFile("broken.aa", "not a book")});
  EXPECT_EQ(view.previewText, "");
}

TEST_F(PreviewTest, SendingStopsThePreview) {
  const std::string wav = PcFile("voice.wav", Wav(3.0));
  SelectPc({wav});
  ASSERT_TRUE(Playing());
  window.OnCommand(res::IDC_SEND);
  EXPECT_EQ(window.Preview().Player(), -1);
  EXPECT_TRUE(CardHas("voice.wav"));
}

TEST_F(PreviewTest, TheIdleReminderLetsAPlayingPreviewGoOnAfterward) {
  const std::string wav = PcFile("long.wav", Wav(20.0));
  SelectPc({wav});
  ASSERT_TRUE(Playing());
  // A minute without a key: the reminder sound plays, which pauses the player.
  for (int tick = 0; tick < 120; ++tick) window.IdleTick();
  EXPECT_TRUE(Playing()) << "the preview plays on after the reminder";
  window.StopPreview();
  for (int tick = 0; tick < 120; ++tick) window.IdleTick();
  EXPECT_EQ(window.Preview().Player(), -1) << "a stopped preview is not started by the reminder";
}

// Talking books for the preview, made once by the reader's own test helpers:
// a DAISY 2.02 audio book whose title has accents and a colon, in a folder
// named the same way, and a DAISY 3 text book.
struct PreviewBooks {
  testing_support::TempDir folder;
  std::string audio;  // ncc.html
  std::string text;   // the package file
};

const char* const kAudioTitle = "\xC3\x89t\xC3\xA9: A Small Book";

PreviewBooks& Books() {
  static PreviewBooks books;
  static bool made = [] {
    reader_test::BookPlan audio;
    audio.identifier = "urn:test:preview-audio";
    audio.title = kAudioTitle;
    audio.sections = {{kAudioTitle, "By the test suite.", 0, 1}, {"Chapter One", "The only chapter.", 0, 1}};
    books.audio = reader_test::MakeDaisy202(audio, books.folder / "\xC3\x89t\xC3\xA9: audio");
    books.text = reader_test::MakeDaisy3(reader_test::StandardBook(false), books.folder / "text");
    return true;
  }();
  (void)made;
  return books;
}

class BookPreviewTest : public PreviewTest {
 protected:
  void SetUp() override {
    PreviewTest::SetUp();
    ASSERT_FALSE(Books().audio.empty()) << "espeak-ng and lame make the test books";
    ASSERT_FALSE(Books().text.empty());
  }
  std::string WorkFile(const std::string& suffix) {
    return utilities.GetTempFolder() + "/" + books::kPreviewBaseName + suffix;
  }
  // A stand-in reader: $2 is the request ("/qlt" for the title, "/qln" for
  // the text), $3 the base of the files it writes.
  std::string Reader(const std::string& body) {
    std::string path = temp.Write("reader/tlr", "#!/bin/sh\nbase=\"$3\"\n" + body + "\n");
    chmod(path.c_str(), 0700);
    return path;
  }
  // Nothing but an empty pane, no sound and no message.
  void ExpectNothingShown(const std::string& what) {
    EXPECT_EQ(view.previewText, "") << what;
    for (const std::string& shown : view.previewTexts) EXPECT_EQ(shown, "") << what;
    EXPECT_EQ(window.Preview().Player(), -1) << what;
    EXPECT_TRUE(prompter.Messages().empty()) << what << ": " << ::testing::PrintToString(prompter.Texts());
    EXPECT_EQ(prompter.Beeps(), 0) << what;
  }
};

TEST_F(BookPreviewTest, AnAudioBookShowsItsTitleAndSpeaksIt) {
  SelectPc({Books().audio});
  EXPECT_EQ(view.previewText, kAudioTitle) << "the title as the book spells it";
  EXPECT_EQ(window.LastPreviewed(), Books().audio);
  ASSERT_TRUE(Playing()) << "the spoken title plays";
  int32_t ms = 0;
  EXPECT_TRUE(window.Preview().Length(ms));
  EXPECT_GT(ms, 300) << "the book's title recording, not an empty file";
  EXPECT_EQ(window.Preview().TemporaryFile(), "") << "the reader's work file is not the player's to delete";

  // Leaving the book stops the sound; the work files stay for the next preview.
  SelectPc({temp / "pc"});
  EXPECT_EQ(window.Preview().Player(), -1);
  EXPECT_TRUE(fs::exists(WorkFile("_title.mp3")));

  // F7 previews the book again, sound and all.
  SelectPc({Books().audio});
  window.OnCommand(res::ID_PLAY_AGAIN);
  EXPECT_EQ(view.previewText, kAudioTitle);
  EXPECT_TRUE(Playing());
}

TEST_F(BookPreviewTest, ATextBookShowsTheBeginningOfItsText) {
  // An audio book first: its title recording must not be taken for this book's.
  SelectPc({Books().audio});
  ASSERT_TRUE(Playing());
  SelectPc({Books().text});
  EXPECT_EQ(view.previewText,
            // The book's title, then its title page.
            "A Small Book\r\nA Small Book\r\nBy the test suite.\r\nPage 1\r\nChapter One\r\nThe first chapter begins here.\r\n"
            "Part One A\r\nA part inside the first chapter.\r\nPage 2\r\nChapter Two\r\n"
            "The second chapter ends the book.\r\n");
  EXPECT_EQ(window.Preview().Player(), -1) << "a text book has nothing to play";
  EXPECT_EQ(window.LastPreviewed(), Books().text);
}

TEST_F(BookPreviewTest, AFailingReaderLeavesThePaneEmptyAndSilent) {
  const std::string title = "[ \"$2\" = /qlt ] && { printf 'Stale Title' > \"${base}_title.txt\"; ";
  books::ReaderTimeouts shortWaits;
  shortWaits.previewMs = 1000;
  shortWaits.sliceMs = 50;
  window.SetReaderTimeouts(shortWaits);
  const std::string runs = temp / "reader.runs";
  struct Case {
    const char* name;
    std::string script;
    std::string requests;  // the requests the reader was given, in order
  } cases[] = {
      {"exits 2", "exit 2", "/qlt\n"},
      {"writes a title and a recording, then exits 2", title + "echo x > \"${base}_title.mp3\"; exit 2; }\nexit 0",
       "/qlt\n"},
      {"has a title, fails on the text after half writing it", title + "exit 0; }\necho half > \"$base.txt\"; exit 2",
       "/qlt\n/qln\n"},
      {"is killed", "kill -9 $$", "/qlt\n"},
      {"hangs", "echo $$ > '" + std::string(temp / "reader.pid") + "'; exec sleep 60", "/qlt\n"},
  };
  for (const Case& c : cases) {
    std::remove(runs.c_str());
    window.SetReaderPath(Reader("echo \"$2\" >> '" + runs + "'\n" + c.script));
    view.previewTexts.clear();
    SelectPc({Books().audio});
    EXPECT_EQ(testing_support::TempDir::Read(runs), c.requests) << c.name;
    ExpectNothingShown(c.name);
    EXPECT_EQ(window.LastPreviewed(), Books().audio) << c.name;
  }
  const std::string pid = testing_support::TempDir::Read(temp / "reader.pid");
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(kill(std::stoi(pid), 0) != 0 && errno == ESRCH) << "the hung reader was ended";
}

TEST_F(BookPreviewTest, ABrokenTitleRecordingStillShowsTheTitle) {
  window.SetReaderPath(Reader("printf 'Broken Book' > \"${base}_title.txt\"; head -c 700 /dev/urandom > \"${base}_title.mp3\""));
  SelectPc({Books().audio});
  EXPECT_EQ(view.previewText, "Broken Book");
  EXPECT_EQ(window.Preview().Player(), -1);
  EXPECT_TRUE(prompter.Messages().empty()) << ::testing::PrintToString(prompter.Texts());
}

TEST_F(BookPreviewTest, WithoutAReaderNothingHappens) {
  for (const std::string& reader : {std::string(), std::string(temp / "nowhere/tlr")}) {
    window.SetReaderPath(reader);
    view.previewTexts.clear();
    SelectPc({Books().audio});
    ExpectNothingShown("reader \"" + reader + "\"");
    SelectPc({Books().text});
    ExpectNothingShown("reader \"" + reader + "\"");
  }
}

}  // namespace
}  // namespace window_test
