/*
 * Checks the list of recent folders: its limit and order, the service folder that is put in front
 * on loading and left out on saving, and the flag for a picked entry. A MemoryConfigStore carries
 * the list between saving and loading.
 */
#include "app/RecentFolders.h"

#include <gtest/gtest.h>

#include "core/TransferSettings.h"

namespace {

std::vector<std::string> Numbered(int n) {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back("/f/" + std::to_string(i));
  return v;
}

TEST(RecentFoldersTest, KeepsTwentyOneAndMovesAReusedFolderToTheFront) {
  platform::MemoryConfigStore store;
  core::SaveRecentFolders(store, Numbered(21));
  app::RecentFolders recent;
  recent.Load(store, "");
  ASSERT_EQ(recent.Entries().size(), 21u);

  recent.Add("/new");
  EXPECT_EQ(recent.Entries().size(), 21u);
  EXPECT_EQ(recent.Entries().front(), "/new");
  EXPECT_EQ(recent.Entries().back(), "/f/20") << "the 21st entry is dropped";

  // Matches /f/5 without regard to case. The old entry is removed and the new spelling goes to the
  // front, so the count stays at 21.
  recent.Add("/F/5");
  EXPECT_EQ(recent.Entries().size(), 21u);
  EXPECT_EQ(recent.Entries().front(), "/F/5");
  EXPECT_EQ(std::count_if(recent.Entries().begin(), recent.Entries().end(),
                          [](const std::string& e) { return e == "/f/5" || e == "/F/5"; }),
            1);
  recent.Add("");
  EXPECT_EQ(recent.Entries().front(), "/F/5") << "an empty folder is ignored";
}

TEST(RecentFoldersTest, ServiceFolderStandsFirstAndIsNeverSaved) {
  platform::MemoryConfigStore store;
  core::SaveRecentFolders(store, {"/a", "/b"});
  app::RecentFolders recent;
  recent.Load(store, "/opt/Audible");
  EXPECT_EQ(recent.Entries(), (std::vector<std::string>{"/opt/Audible", "/a", "/b"}));
  recent.Add("/c");
  // The service folder is given in another case than on loading, and is still recognised and left
  // out.
  recent.Save(store, "/opt/audible");
  EXPECT_EQ(core::LoadRecentFolders(store), (std::vector<std::string>{"/c", "/a", "/b"}));
}

TEST(RecentFoldersTest, APickedEntryIsAppliedOnce) {
  app::RecentFolders recent;
  recent.OnBoxFocused();
  EXPECT_FALSE(recent.TakePicked());
  recent.OnEntryPicked();
  // Taking the pick also clears it, so the second call returns false.
  EXPECT_TRUE(recent.TakePicked());
  EXPECT_FALSE(recent.TakePicked());
  recent.OnEntryPicked();
  recent.OnBoxFocused();
  EXPECT_FALSE(recent.TakePicked()) << "getting the focus forgets an earlier pick";
}

}  // namespace
