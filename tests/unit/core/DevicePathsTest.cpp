/*
 * Checks the string rules for device paths: joining two pieces, turning a typed name into a
 * folder, and going up one level.
 */
#include "core/DevicePaths.h"

#include <gtest/gtest.h>

namespace {

// Backslashes at the joint collapse into one and trailing ones go, but a root such as "\" or "C:\"
// keeps its own. An empty first piece adds no separator.
TEST(JoinPathTest, OneRuleForEveryPieceOfPath) {
  struct Case { std::string first, second, joined; };
  const Case cases[] = {
      {"\\Books", "a.txt", "\\Books\\a.txt"},
      {"", "Books", "Books"},
      {"\\", "", "\\"},
      {"\\\\", "", "\\"},
      {"C:\\", "", "C:\\"},
      {"\\", "Books", "\\Books"},
      {"\\Books\\\\", "\\\\a\\", "\\Books\\a"},
      {"/media/card", "\\NOTES", "/media/card\\NOTES"},
      {"", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(core::JoinPath(c.first, c.second), c.joined) << c.first << " + " << c.second;
}

// With firstLevel set, everything below the first folder is cut: "E:\Books/Sub" loses its drive
// and becomes "\Books".
TEST(CleanDeviceFolderNameTest, TypedNamesBecomeDeviceFolders) {
  struct Case { std::string typed; bool firstLevel; std::string cleaned; };
  const Case cases[] = {
      {"E:\\Books/Sub", true, "\\Books"},
      {"E:\\Books/Sub", false, "\\Books\\Sub"},
      {"c:\\Docs\\Old", true, "\\Docs"},
      {"a*b?", true, "ab"},
      {"  \"My|<Books>\"  ", true, "MyBooks"},
      {"\\", false, "\\"},
      {"Books\\\\", false, "Books"},
      {"a:b", false, "b"},  // "a:" reads as a drive
      {"ab:c", false, "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(core::CleanDeviceFolderName(c.typed, c.firstLevel), c.cleaned) << c.typed;
}

// The root is its own parent.
TEST(ParentDeviceFolderTest, GoesUpToTheRoot) {
  EXPECT_EQ(core::ParentDeviceFolder("\\Books\\Old"), "\\Books");
  EXPECT_EQ(core::ParentDeviceFolder("\\Books"), "\\");
  EXPECT_EQ(core::ParentDeviceFolder("\\"), "\\");
  EXPECT_EQ(core::StripDrivePrefixes("E:F:\\x"), "\\x");
}

}  // namespace
