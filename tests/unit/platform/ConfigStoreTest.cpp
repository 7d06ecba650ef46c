#include "platform/ConfigStore.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

TEST(FileConfigStoreTest, KeepsNumbersTextsAndBackslashesAcrossReopen) {
  TempDir dir;
  std::string path = dir / "cfg/settings.ini";
  {
    auto store = platform::OpenFileConfigStore(path);
    store->WriteNumber("Settings", "Sounds", 0);
    store->WriteText("Settings", "DefFolder", "\\Books\\New");
    store->WriteText("Settings", "Empty", "");
    ASSERT_TRUE(store->Flush());
  }
  EXPECT_NE(TempDir::Read(path).find("DefFolder=\\Books\\New"), std::string::npos)
      << TempDir::Read(path);
  auto store = platform::OpenFileConfigStore(path);
  EXPECT_EQ(store->ReadNumber("Settings", "Sounds"), 0);
  EXPECT_EQ(store->ReadText("Settings", "DefFolder"), "\\Books\\New");
  EXPECT_EQ(store->ReadText("Settings", "Empty"), "");
  EXPECT_FALSE(store->ReadText("Settings", "Missing").has_value());
}

TEST(FileConfigStoreTest, TextWhereANumberBelongsReadsAsMissing) {
  TempDir dir;
  dir.Write("settings.ini", "[Settings]\nSounds=loud\nTSMScale=\nMinPauseMS=300\n");
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  EXPECT_FALSE(store->ReadNumber("Settings", "Sounds").has_value());
  EXPECT_FALSE(store->ReadNumber("Settings", "TSMScale").has_value());
  EXPECT_EQ(store->ReadNumber("Settings", "MinPauseMS"), 300);
}

TEST(FileConfigStoreTest, DeleteGroupRemovesOnlyThatGroup) {
  TempDir dir;
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  store->WriteText("RecentFolders", "1", "/home/a");
  store->WriteNumber("Settings", "Sounds", 1);
  ASSERT_TRUE(store->DeleteGroup("RecentFolders"));
  ASSERT_TRUE(store->DeleteGroup("NeverThere"));
  EXPECT_FALSE(store->ReadText("RecentFolders", "1").has_value());
  EXPECT_EQ(store->ReadNumber("Settings", "Sounds"), 1);
}

TEST(MemoryConfigStoreTest, ValueOfOtherTypeReadsAsMissing) {
  platform::MemoryConfigStore store;
  store.WriteText("S", "n", "5");
  store.WriteNumber("S", "t", 5);
  EXPECT_FALSE(store.ReadNumber("S", "n").has_value());
  EXPECT_FALSE(store.ReadText("S", "t").has_value());
}

}  // namespace
