/*
 * Checks folder creation by looking at real permission bits, and checks the standard folder
 * lookups by setting environment variables for the length of a test. Every path that is created
 * lies inside a temporary folder.
 */
#include "platform/Folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"

using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// Keeps only the permission bits. The struct starts zeroed, so a path that cannot be examined
// gives 0 and fails the comparisons with 0700.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(FoldersTest, PrivateFolderIsCreatedWithOwnerOnlyAccess) {
  TempDir dir;
  std::string folder = dir / "a/b/private";
  ASSERT_TRUE(platform::EnsurePrivateFolder(folder));
  EXPECT_EQ(ModeOf(folder), 0700u);
  chmod(folder.c_str(), 0777);
  ASSERT_TRUE(platform::EnsurePrivateFolder(folder)) << "an existing folder of ours is tightened";
  EXPECT_EQ(ModeOf(folder), 0700u);
}

TEST(FoldersTest, PrivateFolderRefusesLinksAndFiles) {
  TempDir dir;
  std::string target = dir / "elsewhere";
  ASSERT_TRUE(platform::MakeFolders(target));
  std::string link = dir / "link";
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  // The link leads to a real folder, so a check that followed links would accept it. Refusal
  // requires looking at the link itself.
  EXPECT_FALSE(platform::EnsurePrivateFolder(link));
  EXPECT_FALSE(platform::EnsurePrivateFolder(dir.Write("file", "x")));
  EXPECT_FALSE(platform::EnsurePrivateFolder(""));
}

TEST(FoldersTest, RuntimeFolderFollowsXdgRuntimeDir) {
  TempDir dir;
  ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Path());
  EXPECT_EQ(platform::RuntimeFolder(), dir / "quillet-transfer");
  EXPECT_EQ(ModeOf(dir / "quillet-transfer"), 0700u);
}

TEST(FoldersTest, XdgFoldersIgnoreRelativeValues) {
  ScopedEnv home("HOME", "/home/tester");
  // A relative value counts as unset, which leads to the default below HOME. The absolute one on
  // the next line is used, without its trailing slash.
  ScopedEnv data("XDG_DATA_HOME", "relative/path");
  ScopedEnv config("XDG_CONFIG_HOME", "/cfg/");
  EXPECT_EQ(platform::DataHome(), "/home/tester/.local/share");
  EXPECT_EQ(platform::ConfigHome(), "/cfg");
}

}  // namespace
