// The device list, moving through the device's folders, and the file
// operations on it, against a simulated card.
#include "WindowOnCard.h"

#include <fstream>

#include "resources/ids.h"

using app::DeviceItem;
using core::PromptResult;

namespace window_test {
namespace {

class DeviceBrowserTest : public WindowOnCard {
 protected:
  void SetUp() override {
    WindowOnCard::SetUp();
    // The connection put the user manual on the card; these tests look at a
    // card that holds only their own files.
    std::filesystem::remove(OnCard("ql_doc.txt"));
    // These files are written straight into the card's folder without the window's knowledge, so
    // the list must be read again at the end.
    std::filesystem::create_directories(OnCard("Books/Old"));
    std::ofstream(OnCard("Books/b.txt")) << "b";
    std::ofstream(OnCard("readme.txt")) << "r";
    std::filesystem::create_directories(OnCard("Empty"));
    window.RefreshDeviceList();
  }
};

// SetUp makes no NOTES folder; it is on the card already and therefore belongs in the expected
// lines. The other tests use the order shown here when they name a line by its index.
TEST_F(DeviceBrowserTest, FilesComeFirstThenFoldersWithTheirSuffix) {
  EXPECT_EQ(view.Lines(), (std::vector<std::string>{"readme.txt", "Books <folder>", "Empty <folder>", "NOTES <folder>"}));
  EXPECT_EQ(view.items[0].kind, DeviceItem::File);
  EXPECT_EQ(view.items[1].kind, DeviceItem::Folder);
  EXPECT_EQ(view.deviceFolder, "\\");
  EXPECT_EQ(view.caret, 0);
}

TEST_F(DeviceBrowserTest, EnterOpensAFolderAndBackspaceGoesUp) {
  Select({"Books <folder>"});
  window.OpenSelectedFolder();
  EXPECT_EQ(window.CurrentDeviceFolder(), "\\Books");
  EXPECT_EQ(view.Lines(), (std::vector<std::string>{"b.txt", "Old <folder>"}));
  Select({"b.txt"});
  window.OpenSelectedFolder();
  EXPECT_EQ(prompter.Beeps(), 1) << "Enter on a file only beeps";
  // Taken after the folder was opened, so the difference below counts only the listings made by
  // going up.
  const int listings = view.deviceListings;
  window.GoUpOneFolder();
  EXPECT_EQ(window.CurrentDeviceFolder(), "\\");
  // The folder above is read once (a folder of thousands on a slow card
  // takes its time), and the caret is on the folder just left.
  EXPECT_EQ(view.deviceListings, listings + 1);
  EXPECT_EQ(view.items[view.caret].text, "Books <folder>");
  window.GoUpOneFolder();
  EXPECT_EQ(prompter.Beeps(), 2) << "Backspace at the root beeps";
}

// The caret rests on a line after a refresh, but a caret is not a selection, and Delete looks at
// the selection.
TEST_F(DeviceBrowserTest, ARefreshPutsTheCaretOnTheFirstLineAndSelectsNothing) {
  window.Refresh();
  EXPECT_EQ(view.caret, 0);
  EXPECT_TRUE(view.selected.empty());
  EXPECT_FALSE(window.IsCommandEnabled(res::ID_DELETE)) << "Delete never acts on a line the user did not pick";
}

TEST_F(DeviceBrowserTest, EnterWithNothingSelectedOpensTheFolderUnderTheCaret) {
  view.selected.clear();
  // Index 1 is the first folder, after the single file readme.txt. After the folder opens, the
  // indexes belong to the new list, where 0 is b.txt.
  view.caret = 1;  // "Books <folder>"
  window.OpenSelectedFolder();
  EXPECT_EQ(window.CurrentDeviceFolder(), "\\Books");
  view.selected.clear();
  view.caret = 0;  // "b.txt": a file under the caret only beeps
  window.OpenSelectedFolder();
  EXPECT_EQ(window.CurrentDeviceFolder(), "\\Books");
  EXPECT_EQ(prompter.Beeps(), 1);
}

TEST_F(DeviceBrowserTest, ASingleFolderChosenOnThePcOpensItAndSendsNothing) {
  // Writing the file creates its folders; cutting the path at the last slash leaves the folder
  // itself as the choice.
  std::string folder = temp.Write("pc/docs/inside.txt", "x");
  folder = folder.substr(0, folder.rfind('/'));
  view.pcSelection = {folder};
  window.OnFileNameOK();
  EXPECT_EQ(view.navigations, std::vector<std::string>{folder});
  EXPECT_TRUE(prompter.Texts().empty()) << ::testing::PrintToString(prompter.Texts());
  EXPECT_FALSE(CardHas("inside.txt"));
  EXPECT_FALSE(CardHas("docs"));
}

TEST_F(DeviceBrowserTest, AnEmptyFolderShowsAPlaceholderThatCannotBeSelected) {
  Select({"Empty <folder>"});
  window.OpenSelectedFolder();
  EXPECT_EQ(view.Lines(), std::vector<std::string>{"<folder is empty>"});
  // The selection is set directly, as a click would do it, and the window has to take it back when
  // told of the change.
  view.selected = {0};
  window.OnDeviceSelectionChanged();
  EXPECT_TRUE(view.selected.empty());
}

TEST_F(DeviceBrowserTest, TypedFolderIgnoresCaseAndUnknownFoldersBeep) {
  struct Case { std::string typed; std::string folder; int beeps; };
  // The cases build on each other: each starts in the folder the one before it left. "\Nowhere"
  // expects "\books" only because the first case went there, so the order must stay. The folder
  // keeps the case in which it was typed, and "\BOOKS" does not replace "\books" since it is the
  // same folder.
  const Case cases[] = {
      {"\\books\\", "\\books", 0},  // another folder of the device, found without regard to case
      {"\\BOOKS", "\\books", 0},    // the same folder again: nothing changes
      {"\\Nowhere", "\\books", 1},
      {"/Books/Old/", "\\Books\\Old", 0},  // typed the PC's way, with "/"
      {"  ", "\\", 0},               // empty is the root
  };
  for (const Case& c : cases) {
    view.deviceFolder = c.typed;
    prompter.Clear();
    window.OnDeviceFolderEdited();
    EXPECT_EQ(window.CurrentDeviceFolder(), c.folder) << c.typed;
    EXPECT_EQ(prompter.Beeps(), c.beeps) << c.typed;
  }
  EXPECT_EQ(view.deviceFolder, "\\") << "the edit shows the current folder again";
}

// The space line says how much speech made with Send Audio still fits.
TEST_F(DeviceBrowserTest, TheSpaceLineSaysTheFreeSpaceInListeningTime) {
  window.UpdateSpaceLine();
  ASSERT_FALSE(view.status.empty());
  uint64_t freeBytes = 0, totalBytes = 0;
  ASSERT_TRUE(window.Device().GetAvailableSpace(freeBytes, totalBytes));
  std::string freeText, totalText;
  ASSERT_TRUE(window.Device().GetSpaceString(freeText, totalText));
  // Speech is reckoned at 8000 bytes a second: 8 MB are 8,388,608 bytes, which give 1048 seconds
  // or a little over 17 minutes. The expected text takes its sizes from the device, so it holds
  // for whatever the card already contains.
  EXPECT_EQ(view.status.back(), freeText + " free, " + core::ProgramUtilities::FormatListeningTime(freeBytes / 8000) +
                                    " of speech, " + totalText + " total");
  EXPECT_NE(view.status.back().find("minutes of speech"), std::string::npos) << "8 MB hold about 17 minutes";
}

TEST_F(DeviceBrowserTest, DisconnectedDeviceShowsItsPlaceholder) {
  ASSERT_EQ(QlCard({"detach", card}), 0);
  // The window learns of the detached card only through this check.
  window.CheckDeviceConnection();
  EXPECT_FALSE(window.IsConnected());
  EXPECT_EQ(view.Lines(), std::vector<std::string>{"<Quillet not connected>"});
  EXPECT_EQ(view.deviceFolder, "");
  EXPECT_EQ(view.status.back(), "Quillet not connected");
}

// Each question is answered with No, so the files are still there for the next case. One item is
// named with its kind, while several are only counted.
TEST_F(DeviceBrowserTest, DeleteAsksAboutWhatIsSelected) {
  struct Case { std::vector<std::string> lines; std::string question; };
  const Case cases[] = {
      {{"Books <folder>"}, "Are you sure you want to delete the folder 'Books' from the Quillet?"},
      {{"readme.txt"}, "Are you sure you want to delete the file 'readme.txt' from the Quillet?"},
      {{"readme.txt", "Books <folder>", "Empty <folder>"}, "Are you sure you want to delete these 3 items from the Quillet?"},
  };
  for (const Case& c : cases) {
    // Dropping the earlier messages lets the comparison expect exactly one question, and lets
    // index 0 be the one of this case.
    prompter.Clear();
    prompter.Answer(core::PromptResult::No);
    Select(c.lines);
    window.DeleteSelected();
    ASSERT_EQ(prompter.Texts(), std::vector<std::string>{c.question});
    EXPECT_EQ(prompter.Messages()[0].options.caption, "Confirm Delete");
  }
  EXPECT_TRUE(CardHas("readme.txt") && CardHas("Books/b.txt")) << "No deletes nothing";
}

TEST_F(DeviceBrowserTest, AFolderKeepsALockedFileTheUserKeptAndTheFolder) {
  std::ofstream(OnCard("Books/keep.txt")) << "k";
  ASSERT_TRUE(window.Device().LockFile("\\Books\\keep.txt", 1));
  // The answers are used in the order of the questions, first the folder and then the locked file
  // in it.
  prompter.Answer(core::PromptResult::Yes);  // delete the folder
  prompter.Answer(core::PromptResult::No);   // but not the locked file
  Select({"Books <folder>"});
  window.DeleteSelected();
  // A file the user keeps does not stop the deletion: b.txt and Old still go, and Books stays
  // because it is not empty.
  EXPECT_TRUE(CardHas("Books/keep.txt"));
  EXPECT_FALSE(CardHas("Books/b.txt"));
  EXPECT_FALSE(CardHas("Books/Old"));
  EXPECT_TRUE(CardHas("Books"));
  EXPECT_EQ(prompter.Texts().size(), 2u);
  EXPECT_NE(prompter.Texts()[1].find("is locked.\nDo you want to delete it anyway?"), std::string::npos);
  // Enter on the question keeps the file: No is its default button.
  EXPECT_EQ(prompter.Messages()[1].options.defaultButton, 1);
}

TEST_F(DeviceBrowserTest, LockedFilesAskEvenInQuietModeAndWithoutPromptOnDelete) {
  // Both settings that silence the ordinary question are on, so the single answer prepared below
  // is for the locked file.
  window.Settings().PromptOnDelete = 0;
  window.SetQuiet(true);
  ASSERT_TRUE(window.Device().LockFile("\\readme.txt", 1));
  prompter.Answer(core::PromptResult::Yes);
  Select({"readme.txt"});
  window.DeleteSelected();
  EXPECT_EQ(prompter.Texts().size(), 1u) << "only the locked-file question";
  EXPECT_FALSE(CardHas("readme.txt"));
}

// The note is written after the list was read, which does no harm: the line selected is the
// folder's, and its content is looked up when it is deleted.
TEST_F(DeviceBrowserTest, TheNotesFolderIsEmptiedButKept) {
  std::ofstream(OnCard("NOTES/n1.txt")) << "note";
  prompter.Answer(core::PromptResult::Yes);
  Select({"NOTES <folder>"});
  window.DeleteSelected();
  EXPECT_TRUE(CardHas("NOTES"));
  EXPECT_FALSE(CardHas("NOTES/n1.txt"));
}

// A new folder keeps the name typed: what the card cannot hold gets the
// stand-ins a sent name gets, and a name that cannot be one folder's is
// refused with the reason; nothing is dropped silently.
TEST_F(DeviceBrowserTest, NewFolderNamesAreKeptOrRefusedWithTheReason) {
  // An empty message means that the folder must be made under the name in made; otherwise the name
  // is refused with that message and made is not used.
  struct Case { std::string typed, made, message; };
  // Characters the card cannot hold become their full-width forms, so ":" turns into U+FF1A.
  // Blanks and slashes around a name are dropped, but a separator inside it is refused. The last
  // name has 124 characters, one over the limit.
  const Case cases[] = {
      {"R\u00e9cits: t", "R\u00e9cits\uff1a t", ""},
      {"a*b?", "a\uff0ab\uff1f", ""},
      {"  /Music/ ", "Music", ""},
      {"Docs\\Old", "", "A folder name cannot contain \\ or /. Make one folder at a time."},
      {std::string(124, 'x'), "", "A folder name can have at most 123 characters."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    prompter.Clear();
    // -1 marks that no line was chosen, so any value from 0 up was set by NewFolder in this case.
    view.lineAtTop = -1;
    view.newFolderOk = true;
    view.newFolderName = c.typed;
    window.NewFolder();
    if (c.message.empty()) {
      EXPECT_TRUE(prompter.Texts().empty()) << ::testing::PrintToString(prompter.Texts());
      EXPECT_TRUE(std::filesystem::is_directory(OnCard(c.made)));
      // This must stop the test on failure, since the value is used as an index in the next line.
      ASSERT_GE(view.lineAtTop, 0);
      EXPECT_EQ(view.items[view.lineAtTop].text, c.made + " <folder>") << "the new folder is chosen and said";
    } else {
      EXPECT_EQ(prompter.Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(view.lineAtTop, -1) << "nothing made";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(OnCard("Docs"))) << "not cut to its first level";
}

TEST_F(DeviceBrowserTest, PropertiesShowSizeTimesAndChangeTheLock) {
  // 1536 bytes are 1.5 times 1024, which the dialog shows as 1.5 KB.
  std::ofstream(OnCard("big.txt")) << std::string(1536, 'x');
  window.RefreshDeviceList();
  Select({"big.txt"});
  // The scripted dialog is closed with OK and its Locked box ticked; the device is then asked
  // itself whether the lock arrived.
  view.propertiesOk = true;
  view.lockInDialog = true;
  window.ShowProperties();
  EXPECT_EQ(view.shownProperties.caption, "big.txt Properties");
  EXPECT_EQ(view.shownProperties.size, "Size:\t\t1.5 KB");
  // rfind from position 0 tests only the beginning of the text; the time after it depends on when
  // the test runs.
  EXPECT_EQ(view.shownProperties.modified.rfind("Modified:\t", 0), 0u);
  int32_t locked = 0;
  ASSERT_TRUE(window.Device().IsLocked("\\big.txt", locked));
  EXPECT_EQ(locked, 1) << "the Locked box reached the device";
  Select({"Books <folder>"});
  window.ShowProperties();
  EXPECT_EQ(prompter.Beeps(), 1) << "a folder has no properties";
}

TEST(DeviceTimeTest, PropertiesUseTheLongLocalFormat) {
  testing_support::ScopedEnv tz("TZ", "UTC");
  // The C library may keep the zone it read earlier, so it is told to read TZ again; with UTC the
  // expected hour is the same on every machine.
  tzset();
  // 2011-03-04 15:07 UTC
  EXPECT_EQ(app::FormatDeviceTime(1299251220), "Friday, Mar 04, 2011, 03:07 PM");
}

}  // namespace
}  // namespace window_test

namespace window_test {
namespace {

TEST_F(DeviceBrowserTest, ThePcBrowserLeavesTheDevicesOwnCardAndRemembersPcFolders) {
  std::string pcFolder = temp / "pc";
  std::filesystem::create_directories(pcFolder);
  window.OnFolderChange(pcFolder);
  EXPECT_EQ(window.Settings().SourceDir, pcFolder);
  // A folder on the card sends the PC browser back to the remembered folder and leaves the setting
  // alone.
  window.OnFolderChange(card + "/Books");
  ASSERT_FALSE(view.navigations.empty());
  EXPECT_EQ(view.navigations.back(), pcFolder) << "back to the last PC folder";
  EXPECT_EQ(window.Settings().SourceDir, pcFolder) << "the card is never remembered as a PC folder";
  // Here the remembered folder is itself on the card, so going back to it would lead straight to
  // the card again; another folder has to be chosen.
  window.Settings().SourceDir = card;
  window.OnFolderChange(card);
  EXPECT_NE(view.navigations.back(), card) << "a remembered folder on the card is not used";
}

TEST_F(DeviceBrowserTest, TheFileTypeSetsTheDefaultExtension) {
  struct Case { std::string patterns, extension; };
  // The first pattern decides, so "*.doc;*.docx" gives doc, and "*.*", which names no extension,
  // gives txt.
  const Case cases[] = {{"*.doc;*.docx", "doc"}, {"*.*", "txt"}, {"*.brf;*.brl", "brf"}, {"", "brf"}};
  for (const Case& c : cases) {
    window.OnTypeChange(c.patterns);
    EXPECT_EQ(window.DefaultExtension(), c.extension) << c.patterns;
  }
}

TEST_F(DeviceBrowserTest, SoundsAreSilentWhenSwitchedOff) {
  window.Settings().Sounds = 0;
  EXPECT_FALSE(window.GetSounds().PlaySound("tube.wav", 0));
  window.Settings().Sounds = 1;
  EXPECT_TRUE(window.GetSounds().PlaySound("tube.wav", 1));
  // The status is read only after the wait; before it the sound could still be playing and the bit
  // could be set.
  window.GetSounds().WaitForSound();
  uint32_t status = 0;
  window.Engines().Murmex()->GetStatus(&status);
  EXPECT_EQ(status & MURMEX_STATUS_SOUND_ACTIVE, 0u) << "the wait ends with the sound";
}

}  // namespace
}  // namespace window_test
