/*
 * Checks how the transfer settings and the list of recent folders are written to a config store
 * and read back. Tests of single values use a store in memory, and those about what a save leaves
 * behind use a settings file in a temporary folder. Missing values take defaults, while stored
 * ones are taken over without a range check.
 */
#include "core/TransferSettings.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using core::TransferSettings;
using testing_support::TempDir;

namespace {

// The names as they stand in the store. A setting that is added needs its name here too, or the
// test below will not notice that saving leaves it out.
const char* kAllNames[] = {"PromptOnDelete", "Sounds", "SourceDir", "AutoPreview", "LineOriented",
                           "NotSpokenWord", "UseSections", "WarnWhenQueueing", "UpdateAtStartup",
                           "FileNameAsTitle", "DefFolder", "TSM", "TSMScale", "CompressPauses",
                           "CompressPausePercent", "MinPauseMS", "PoleForDTBs", "SyncOnConnect",
                           "SyncNotes", "TempPath", "VerifyCopies"};

TEST(TransferSettingsTest, FreshUserGetsTheDefaults) {
  platform::MemoryConfigStore store;
  core::TransferSettings s;
  s.PromptOnDelete = 0;  // anything loaded must be overwritten
  // The second argument is the default for TempPath, the one default that the caller supplies.
  s.Load(store, "/tmp/private");
  core::TransferSettings expected;
  expected.TempPath = "/tmp/private";
  // Compares with a newly constructed object, so the defaults used by Load must agree with the
  // initial values of the members. The single checks below pin the values themselves, which could
  // otherwise change in both places unnoticed.
  EXPECT_EQ(s, expected);
  EXPECT_EQ(s.DefFolder, "\\");
  EXPECT_EQ(s.TSMScale, 150000);
  EXPECT_EQ(s.CompressPausePercent, 50000);
  EXPECT_EQ(s.MinPauseMS, 250);
  EXPECT_EQ(s.VerifyCopies, 0) << "copies are verified only when their sources are deleted";
}

TEST(TransferSettingsTest, AfterASaveEveryValueExistsAndReadsBack) {
  TempDir dir;
  core::TransferSettings s;
  s.Sounds = 0;
  s.SourceDir = "/home/u/Books";
  s.DefFolder = "\\Books";
  s.TSMScale = 400000;  // out of the dialog's range, kept as stored
  s.TempPath = "/var/tmp/x";
  {
    // This store is gone at the end of the block, so the second one can only get the values from
    // the file.
    auto store = platform::OpenFileConfigStore(dir / "settings.ini");
    s.Save(*store);
    for (const char* name : kAllNames) {
      EXPECT_TRUE(store->ReadText(core::kSettingsGroup, name).has_value()) << name;
    }
  }
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  core::TransferSettings loaded;
  loaded.Load(*store, "/default");
  EXPECT_EQ(loaded, s);
}

TEST(TransferSettingsTest, WrongTypeReadsAsMissingAndEmptyTextStaysEmpty) {
  platform::MemoryConfigStore store;
  store.WriteText(core::kSettingsGroup, "Sounds", "0");      // a text where a number belongs
  store.WriteNumber(core::kSettingsGroup, "DefFolder", 5);   // a number where a text belongs
  store.WriteText(core::kSettingsGroup, "SourceDir", "");
  store.WriteText(core::kSettingsGroup, "TempPath", "");
  store.WriteNumber(core::kSettingsGroup, "TSMScale", 50);
  core::TransferSettings s;
  s.Load(store, "/default");
  // A value of the wrong type counts as missing and takes its default, so the text "0" does not
  // turn sounds off.
  EXPECT_EQ(s.Sounds, 1);
  EXPECT_EQ(s.DefFolder, "\\");
  EXPECT_EQ(s.SourceDir, "");
  EXPECT_EQ(s.TempPath, "") << "an existing empty text does not take the default";
  EXPECT_EQ(s.TSMScale, 50) << "no range check when reading";
}

TEST(TransferSettingsTest, FileNameAsTitleIsWrittenAlone) {
  platform::MemoryConfigStore store;
  core::TransferSettings s;
  s.FileNameAsTitle = 1;
  s.SaveFileNameAsTitle(store);
  EXPECT_EQ(store.ReadNumber(core::kSettingsGroup, "FileNameAsTitle"), 1);
  // Saving this one setting must not write the others, whose values in the object may differ from
  // those stored.
  EXPECT_FALSE(store.Has(core::kSettingsGroup, "Sounds"));
}

TEST(RecentFoldersTest, ReadingStopsAtTheFirstGapOrEmptyValue) {
  struct Case { std::vector<std::pair<std::string, std::string>> values; std::vector<std::string> folders; };
  // Folders are stored under the numbers 1, 2, 3 and so on, and reading goes up from 1 until a
  // number is missing or empty. In the first row 3 is missing, so 4 is never reached; in the third
  // row there is no 1, so the list is empty.
  const Case cases[] = {
      {{{"1", "/a"}, {"2", "/b"}, {"4", "/d"}}, {"/a", "/b"}},
      {{{"1", "/a"}, {"2", ""}, {"3", "/c"}}, {"/a"}},
      {{{"2", "/b"}}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    platform::MemoryConfigStore store;
    for (auto& [name, value] : c.values) store.WriteText(core::kRecentFoldersGroup, name, value);
    EXPECT_EQ(core::LoadRecentFolders(store), c.folders);
  }
}

TEST(RecentFoldersTest, AtMostTwentyOneAreReadAndSavingReplacesTheGroup) {
  TempDir dir;
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  std::vector<std::string> many;
  for (int i = 1; i <= 25; ++i) many.push_back("/folder/" + std::to_string(i));
  core::SaveRecentFolders(*store, many);
  EXPECT_EQ(core::LoadRecentFolders(*store).size(), 21u);
  core::SaveRecentFolders(*store, {"/only"});
  EXPECT_EQ(core::LoadRecentFolders(*store), std::vector<std::string>{"/only"});
  // The old group has to go before a shorter list is written. Otherwise reading would run on from
  // "/only" into the old folder 2 and those after it.
  EXPECT_FALSE(store->ReadText(core::kRecentFoldersGroup, "2").has_value());
  // A folder whose name the file cannot hold leaves no gap that would lose the rest.
  core::SaveRecentFolders(*store, {"/a", "/line\rend", "/b"});
  EXPECT_EQ(core::LoadRecentFolders(*store), (std::vector<std::string>{"/a", "/b"}));
}

}  // namespace
