// The Options sheet without a window: the pages' rules, the audio units,
// what OK writes and in which order, and that Cancel changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

#include "FakeComponents.h"
#include "app/CQLUI.h"
#include "app/OptionsPages.h"
#include "send/AudioOptions.h"
#include "core/ScriptedPrompter.h"
#include "resources/ids.h"
#include "support/TempDir.h"

using testing_support::FakeComponents;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// Records the effects and what the settings held when each ran.
struct RecordingEffects : app::OptionsEffects {
  // Must point at the same object that goes to ApplyOptionsSheet, and be set before that call:
  // Note dereferences it without a check, and another object would give snapshots that miss what
  // OK writes.
  core::TransferSettings* settings = nullptr;
  std::vector<std::string> calls;
  // Runs parallel to calls: seen[i] is a full copy of the settings at the moment calls[i] ran, so
  // later writes do not change it.
  std::vector<core::TransferSettings> seen;
  std::string workingFolder;
  void Note(const std::string& name) {
    calls.push_back(name);
    seen.push_back(*settings);
  }
  void WriteFileNameAsTitle() override { Note("WriteFileNameAsTitle"); }
  void ApplyPlaybackRate() override { Note("ApplyPlaybackRate"); }
  void DefaultFolderChanged() override { Note("DefaultFolderChanged"); }
  void SetAudioWorkingFolder(const std::string& folder) override {
    workingFolder = folder;
    Note("SetAudioWorkingFolder");
  }
};

TEST(OptionsPagesTest, MnemonicsAreUniqueOnEachPage) {
  // Letters are collected per page, so two pages may use the same letter but two controls on one
  // page may not.
  std::map<app::OptionsPage, std::set<char>> used;
  for (const app::OptionControl& c : app::OptionControls()) {
    char letter = app::MnemonicOf(c.label);
    // A label without a mnemonic gives 0. Without this skip the second such label on a page would
    // count as a repeat.
    if (!letter) continue;
    EXPECT_TRUE(used[c.page].insert(letter).second) << c.label << " repeats " << letter;
  }
  // The letter after the ampersand comes back in upper case, so "&t" and "&T" on one page would
  // collide in the set.
  EXPECT_EQ(app::MnemonicOf("Syn&thesized Speech Options..."), 'T');
  EXPECT_EQ(app::MnemonicOf("Default"), 0);
}

// Each setting the sheet edits comes into its page and goes back on OK
// untouched; a value flipped on the page is the one written.
TEST(OptionsPagesTest, EveryFlagGoesToItsOwnSetting) {
  // Ties a setting to its box on the sheet. The field function returns a reference, so the same
  // entry serves to read the loaded value and to flip it.
  struct Flag {
    const char* name;
    long core::TransferSettings::*setting;
    std::function<bool&(app::OptionsSheetModel&)> field;
  };
  const std::vector<Flag> flags = {
      {"LineOriented", &core::TransferSettings::LineOriented, [](auto& s) -> bool& { return s.general.lineOriented; }},
      {"NotSpokenWord", &core::TransferSettings::NotSpokenWord, [](auto& s) -> bool& { return s.general.notSpokenWord; }},
      {"FileNameAsTitle", &core::TransferSettings::FileNameAsTitle,
       [](auto& s) -> bool& { return s.general.fileNameAsTitle; }},
      {"PromptOnDelete", &core::TransferSettings::PromptOnDelete,
       [](auto& s) -> bool& { return s.general.promptOnDelete; }},
      {"Sounds", &core::TransferSettings::Sounds, [](auto& s) -> bool& { return s.general.sounds; }},
      {"SyncNotes", &core::TransferSettings::SyncNotes, [](auto& s) -> bool& { return s.general.syncNotes; }},
      {"SyncOnConnect", &core::TransferSettings::SyncOnConnect, [](auto& s) -> bool& { return s.general.syncOnConnect; }},
      {"UseSections", &core::TransferSettings::UseSections, [](auto& s) -> bool& { return s.useSections; }},
      {"AutoPreview", &core::TransferSettings::AutoPreview, [](auto& s) -> bool& { return s.advanced.autoPreview; }},
      {"WarnWhenQueueing", &core::TransferSettings::WarnWhenQueueing,
       [](auto& s) -> bool& { return s.advanced.warnWhenQueueing; }},
      {"UpdateAtStartup", &core::TransferSettings::UpdateAtStartup,
       [](auto& s) -> bool& { return s.advanced.updateAtStartup; }},
      {"PoleForDTBs", &core::TransferSettings::PoleForDTBs, [](auto& s) -> bool& { return s.advanced.poleForDTBs; }},
  };
  // Settings and sheet are made anew for each flag, so a flip never carries over into the next
  // pass.
  for (const Flag& flag : flags) {
    SCOPED_TRACE(flag.name);
    core::TransferSettings settings;
    settings.TempPath = "/tmp";
    app::OptionsSheetModel sheet = app::LoadOptionsSheet(settings, false);
    // The setting is a long and the box a bool, hence the comparison with 0 before the two are
    // matched.
    EXPECT_EQ(flag.field(sheet), settings.*flag.setting != 0) << "default";
    flag.field(sheet) = !flag.field(sheet);
    // The expected settings are a copy with one member changed, and the whole struct is compared
    // at the end. A box wired to the wrong setting then shows up twice: its own setting is
    // unchanged and another one differs.
    core::TransferSettings expected = settings;
    // The negation turns the long into exactly 0 or 1, so a setting of 1 is expected as 0 and a
    // setting of 0 as 1.
    expected.*flag.setting = !(settings.*flag.setting);
    RecordingEffects effects;
    effects.settings = &settings;
    app::ApplyOptionsSheet(sheet, settings, effects);
    EXPECT_EQ(settings, expected);
  }
}

// The table covers all four combinations: the two device actions follow the connection alone, and
// the audio options follow the music box alone, being enabled while it is clear.
TEST(OptionsPagesTest, WhatIsEnabledFollowsTheDeviceAndTheMusicBox) {
  struct Case {
    bool connected, music;
    bool synchronizeNow, firmware, audioOptions;
  };
  const Case cases[] = {
      {false, false, false, false, true},
      {true, false, true, true, true},
      {true, true, true, true, false},
      {false, true, false, false, false},
  };
  for (const Case& c : cases) {
    core::TransferSettings settings;
    settings.NotSpokenWord = c.music;
    app::OptionsSheetModel sheet = app::LoadOptionsSheet(settings, c.connected);
    EXPECT_EQ(sheet.general.SynchronizeNowEnabled(), c.synchronizeNow);
    EXPECT_EQ(sheet.advanced.FirmwareEnabled(), c.firmware);
    EXPECT_EQ(sheet.general.AudioOptionsEnabled(), c.audioOptions);
    // Checking the box changes the rule at once, clearing it again restores it.
    sheet.general.notSpokenWord = !c.music;
    // After the flip the rule gives the opposite of the loaded state. With music false the box is
    // now checked, so the audio options must be off, which equals c.music.
    EXPECT_EQ(sheet.general.AudioOptionsEnabled(), c.music);
  }
}

TEST(OptionsPagesTest, AudioSpeedsAndPercentsInStoredUnits) {
  const struct {
    double speed;
    long stored;
  } speeds[] = {{1.0, 100100}, {3.5, 300000}, {1.5, 150000}, {0.5, 100100}, {1.001, 100100},
                {1.002, 100200}, {2.25, 225000}, {1.15, 115000}, {3.0, 300000}};
  // Speeds are stored as 100000 per 1.0 and held between 100100 and 300000, so 0.5 and 1.0 both
  // give 100100 and 3.5 gives 300000. The value 1.15 needs rounding: in binary it lies just below
  // 1.15, and cutting the product to a whole number would give 114999 instead of 115000.
  for (const auto& s : speeds) EXPECT_EQ(send::StoredSpeedScale(s.speed), s.stored) << s.speed;
  // The dialog opens with the stored values and gives them back unchanged.
  send::AudioOptionValues values;
  values.TSMScale = 150000;
  // Percents are stored in thousandths, so this is 50.999 percent, chosen to show that the text is
  // cut and not rounded up to 51.
  values.CompressPausePercent = 50999;
  const send::AudioOptionTexts texts = send::OpeningTexts(values);
  EXPECT_EQ(texts.speed, "1.5");
  EXPECT_EQ(texts.percent, "50") << "whole percents only";
  // AcceptAudioOptions writes into values, and None means that no text was refused. The checks
  // below only tell something after an accepted round trip, so this one stops the test.
  ASSERT_EQ(send::AcceptAudioOptions(texts, values).field, send::AudioOptionField::None);
  EXPECT_EQ(values.TSMScale, 150000);
  // The text "50" is multiplied back to 50000, so the 999 thousandths are lost on the way through
  // the dialog even if the user types nothing.
  EXPECT_EQ(values.CompressPausePercent, 50000);
}

// Every page gets at least one change, and the snapshots taken at each effect then show which
// changes had been stored by that time. The final settings alone could not reveal the order.
TEST(OptionsPagesTest, OkAppliesThePagesInOrder) {
  core::TransferSettings settings;
  settings.TempPath = "/tmp/old";
  app::OptionsSheetModel sheet = app::LoadOptionsSheet(settings, true);
  sheet.general.fileNameAsTitle = true;
  sheet.general.notSpokenWord = true;
  sheet.general.audio.TSM = 1;
  sheet.general.audio.TSMScale = 225000;
  sheet.useSections = false;
  sheet.advanced.defaultFolder = "Books";
  sheet.advanced.tempPath = "/tmp/new";
  RecordingEffects effects;
  effects.settings = &settings;
  app::ApplyOptionsSheet(sheet, settings, effects);

  // This must stop the test on a mismatch, because the checks below index seen by position and a
  // shorter list would be read past its end.
  ASSERT_EQ(effects.calls, (std::vector<std::string>{"WriteFileNameAsTitle", "ApplyPlaybackRate",
                                                     "DefaultFolderChanged", "SetAudioWorkingFolder"}));
  // FileNameAsTitle is written with the first part of the General page, before the audio values.
  EXPECT_EQ(effects.seen[0].FileNameAsTitle, 1);
  // The sheet already holds 225000, so the 150000 that fresh settings start with shows that the
  // audio values had not been stored yet.
  EXPECT_EQ(effects.seen[0].TSMScale, 150000);
  // The playback rate is worked out from the new audio values and the music box.
  EXPECT_EQ(effects.seen[1].TSM, 1);
  EXPECT_EQ(effects.seen[1].TSMScale, 225000);
  EXPECT_EQ(effects.seen[1].NotSpokenWord, 1);
  EXPECT_EQ(effects.seen[1].UseSections, 1) << "the Sections page comes after";
  // The device is asked only once the folder is stored.
  EXPECT_EQ(effects.seen[2].DefFolder, "\\Books");
  // The Sections page is stored by now, which places it after the playback rate and before the
  // default folder of the Advanced page.
  EXPECT_EQ(effects.seen[2].UseSections, 0);
  EXPECT_EQ(effects.workingFolder, "/tmp/new");
  EXPECT_EQ(settings.TempPath, "/tmp/new");
}

// The decision compares the typed text with the stored folder before cleaning. Typing Books with
// blanks around and a backslash behind cleans to the stored value again, yet the device is asked
// because the raw text differed.
TEST(OptionsPagesTest, TheDefaultFolderIsCleanedOnlyWhenChanged) {
  struct Case {
    std::string stored, typed, result;
    bool deviceAsked;
  };
  // In the third case the drive E: goes, the slash becomes a backslash and the later colon is
  // dropped, which leaves \Books\Talks new. An emptied field means the root, and accented letters
  // and inner blanks stay.
  const Case cases[] = {
      {"\\", "Books", "\\Books", true},
      {"\\Books", "\\Books", "\\Books", false},
      {"\\", "E:\\Books/Talks: new", "\\Books\\Talks new", true},
      {"\\Books", "", "\\", true},
      {"\\Books", "  \\Books\\", "\\Books", true},
      {"\\", "Caf\u00e9 \u00e9t\u00e9", "\\Caf\u00e9 \u00e9t\u00e9", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    core::TransferSettings settings;
    settings.DefFolder = c.stored;
    settings.TempPath = "/tmp";
    app::OptionsSheetModel sheet = app::LoadOptionsSheet(settings, true);
    sheet.advanced.defaultFolder = c.typed;
    RecordingEffects effects;
    effects.settings = &settings;
    app::ApplyOptionsSheet(sheet, settings, effects);
    EXPECT_EQ(settings.DefFolder, c.result);
    // Only this effect is counted, since the apply may run others that do not depend on the
    // folder.
    EXPECT_EQ(std::count(effects.calls.begin(), effects.calls.end(), "DefaultFolderChanged"), c.deviceAsked ? 1 : 0);
  }
}

TEST(OptionsPagesTest, TheAdvancedPageIsLeftOnlyWithAnExistingTemporaryFolder) {
  TempDir dir;
  // The temporary stream closes at the end of the statement, so a regular file is in place for the
  // case of a path that exists but is no folder.
  std::ofstream(dir / "file.txt") << "x";
  // A colon, a blank and accents are legal here. The temporary folder is a local path and is
  // checked as typed, without the cleaning that the device folder gets.
  std::filesystem::create_directory(dir / "caf\u00e9: \u00e9t\u00e9");
  const struct {
    std::string path;
    bool ok;
  } cases[] = {{dir.Path(), true}, {dir / "caf\u00e9: \u00e9t\u00e9", true}, {dir / "gone", false},
               {dir / "file.txt", false}, {"", false}};
  for (const auto& c : cases) {
    app::AdvancedPageModel page;
    page.tempPath = c.path;
    // An empty text means that the page may be left, and anything else is the message for the
    // user.
    EXPECT_EQ(page.CheckBeforeLeaving(), c.ok ? "" : "The path entered is invalid.") << c.path;
  }
}

// The sheet through the controller: a window that plays the user's part.
class ScriptedSheet : public app::SettingsWindows {
 public:
  // Plays the user: it edits the sheet and returns true for OK or false for Cancel. A test must
  // set it before the options command runs, because calling an empty std::function throws.
  std::function<bool(app::OptionsSheetModel&, app::OptionsActions&)> run;
  int runs = 0;
  bool RunOptionsSheet(app::OptionsSheetModel& sheet, app::OptionsActions& actions) override {
    ++runs;
    return run(sheet, actions);
  }
  void ShowAbout(const std::vector<app::AboutLine>&) override {}
  void ShowLibraryInfo(const std::string&) override {}
};

// Members are built from top to bottom, and the order matters: home supplies the paths for the
// environment and the program, the environment is redirected before the window exists, and the
// window takes the utilities, prompter and components declared above it.
class OptionsCommandTest : public ::testing::Test {
 protected:
  TempDir home;
  // Sends the user's data folder into the temporary directory, so a run does not touch the real
  // one.
  ScopedEnv data{"XDG_DATA_HOME", home / "data"};
  ScopedEnv cache{"XDG_CACHE_HOME", home / "cache"};
  core::ProgramUtilities utilities{home / "prog/ql"};
  core::ScriptedPrompter prompter;
  FakeComponents components;
  platform::MemoryConfigStore store;
  app::CQLUI window{utilities, prompter, &components};
  ScriptedSheet sheet;

  void SetUp() override {
    window.Settings().TempPath = home.Path();
    ASSERT_TRUE(window.InitializeComponents());
    window.SetConfigStore(&store);
    window.SetSettingsWindows(&sheet);
    // Start-up has already called into the components. Clearing the record leaves just what the
    // command under test causes.
    components.calls.clear();
  }
  // The user changes everything on the pages.
  static void ChangeEverything(app::OptionsSheetModel& s, const std::string& temp) {
    s.general.lineOriented = s.general.notSpokenWord = s.general.fileNameAsTitle = true;
    s.general.promptOnDelete = s.general.sounds = s.general.syncNotes = s.general.syncOnConnect = false;
    // Filled by position: the second, fourth and fifth numbers are read back below as TSMScale,
    // CompressPausePercent and MinPauseMS, so reordering those fields would silently shift the
    // values.
    s.general.audio = {1, 200000, 1, 40000, 500};
    s.useSections = false;
    s.advanced.autoPreview = s.advanced.warnWhenQueueing = s.advanced.updateAtStartup = false;
    s.advanced.poleForDTBs = false;
    s.advanced.defaultFolder = "Books";
    s.advanced.tempPath = temp;
  }
};

TEST_F(OptionsCommandTest, CancelLeavesEverySettingAsItWas) {
  // A copy and not a reference, since a reference would follow the settings and the comparison
  // below would always hold.
  const core::TransferSettings before = window.Settings();
  sheet.run = [this](app::OptionsSheetModel& s, app::OptionsActions&) {
    ChangeEverything(s, home / "cache");
    return false;
  };
  window.OnCommand(res::IDC_OPTIONS);
  EXPECT_EQ(sheet.runs, 1);
  EXPECT_EQ(window.Settings(), before);
  // FileNameAsTitle is the setting that OK writes to the store at once, so its absence shows that
  // Cancel never reached the effects.
  EXPECT_FALSE(store.Has(core::kSettingsGroup, core::kFileNameAsTitleValue));
  EXPECT_TRUE(components.calls.empty()) << "the audio engine was told of a folder";
  EXPECT_FALSE(window.QuitRequested());
}

TEST_F(OptionsCommandTest, OkStoresEveryChangeAndTellsTheEngine) {
  // The Advanced page accepts only an existing temporary folder, so the path typed below is
  // created first.
  std::filesystem::create_directories(home / "cache");
  sheet.run = [this](app::OptionsSheetModel& s, app::OptionsActions& actions) {
    EXPECT_FALSE(s.general.connected);
    EXPECT_EQ(actions.SectionsPath(), window.UserDataFolder() + "/sections.ini");
    ChangeEverything(s, home / "cache");
    return true;
  };
  window.OnCommand(res::IDC_OPTIONS);
  const core::TransferSettings& after = window.Settings();
  EXPECT_EQ(after.LineOriented, 1);
  EXPECT_EQ(after.NotSpokenWord, 1);
  EXPECT_EQ(after.PromptOnDelete, 0);
  EXPECT_EQ(after.Sounds, 0);
  EXPECT_EQ(after.TSMScale, 200000);
  EXPECT_EQ(after.CompressPausePercent, 40000);
  EXPECT_EQ(after.MinPauseMS, 500);
  EXPECT_EQ(after.UseSections, 0);
  EXPECT_EQ(after.PoleForDTBs, 0);
  EXPECT_EQ(after.DefFolder, "\\Books");
  EXPECT_EQ(after.TempPath, home / "cache");
  // Only FileNameAsTitle is written at once; the rest waits for the end of the run.
  EXPECT_EQ(store.ReadNumber(core::kSettingsGroup, core::kFileNameAsTitleValue), 1);
  EXPECT_FALSE(store.Has(core::kSettingsGroup, "LineOriented"));
  EXPECT_EQ(components.workingFolder, home / "cache");
  // The default folder did change to \Books, but without a connected device the engine's folder is
  // the only thing passed to the components.
  EXPECT_EQ(components.calls, std::vector<std::string>{"SetAudioWorkingFolder"}) << "no device without one";
}

TEST_F(OptionsCommandTest, HelpSaysWhenNoViewerOpensTheManual) {
  TempDir bin;
  // With this folder as the whole PATH, the desktop's own opener cannot be found. The scripts
  // still run, because they name /bin/sh in full and use only what the shell has built in.
  ScopedEnv path{"PATH", bin.Path()};
  std::filesystem::create_directories(home / "prog");
  std::ofstream(home / "prog/ql_doc.htm") << "<html></html>";
  struct Case {
    const char* viewer;  // the desktop's opener, or none
    bool said;
  };
  // No opener, an opener that fails with exit code 3, and one that succeeds and writes its
  // argument to a log named after itself, xdg-open.log.
  const Case cases[] = {{nullptr, true}, {"#!/bin/sh\nexit 3\n", true}, {"#!/bin/sh\necho \"$1\" > \"$0.log\"\n", false}};
  for (const Case& c : cases) {
    // Removing a file that is not there is no error, so this also works on the first pass and each
    // case starts without an opener.
    std::filesystem::remove(bin / "xdg-open");
    if (c.viewer) {
      std::ofstream(bin / "xdg-open") << c.viewer;
      std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    }
    prompter.Clear();
    window.OnCommand(res::IDC_HELP);
    // Stops the test on a wrong count, because the next line reads the first text.
    ASSERT_EQ(prompter.Messages().size(), c.said ? 1u : 0u);
    if (c.said) EXPECT_NE(prompter.Texts()[0].find("No program to show the user manual"), std::string::npos);
  }
  // Written by the last case. It can be read straight away: the exit code decides whether a
  // message is shown, and it is known only when the script has ended.
  std::ifstream log(bin / "xdg-open.log");
  std::string opened;
  std::getline(log, opened);
  EXPECT_EQ(opened, home / "prog/ql_doc.htm");

  // The working opener is still in place, so the message can only come from the missing manual.
  std::filesystem::remove(home / "prog/ql_doc.htm");
  prompter.Clear();
  window.OnCommand(res::IDC_HELP);
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_NE(prompter.Texts()[0].find("The user manual was not found"), std::string::npos);
}

}  // namespace
