// Our action in Thunar's uca.xml: the user's actions and formatting stay
// byte for byte, and a file that is not safe to edit is left alone.
#include <gtest/gtest.h>

#include "shell/EntryText.h"
#include "shell/ThunarActions.h"

namespace {

// Passes uca.xml around as plain text, so no test here touches the disk. PutThunarAction and
// RemoveThunarAction return the whole new text, or an empty optional for a text they refuse. This
// sample is the shared starting point: its tabs, escaped tags inside a comment and empty element
// have to come through adding and removing unchanged.
const std::string kUsersFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<actions>\n"
    "<action>\n"
    "\t<icon>utilities-terminal</icon>\n"
    "\t<name>Open Terminal Here</name>\n"
    "\t<unique-id>1316267880185236-1</unique-id>\n"
    "\t<command>exo-open --working-directory %f --launch TerminalEmulator</command>\n"
    "\t<!-- the user's own note about &lt;action&gt; -->\n"
    "\t<directories/>\n"
    "</action>\n"
    "</actions>\n";

TEST(ThunarActions, AddThenRemoveGivesTheUsersFileBack) {
  std::string action = shell::ThunarActionText("/opt/Quillet Transfer/ql");
  std::optional<std::string> added = shell::PutThunarAction(kUsersFile, action);
  ASSERT_TRUE(added);
  EXPECT_NE(added->find("Open Terminal Here"), std::string::npos);
  EXPECT_NE(added->find(shell::kThunarUniqueId), std::string::npos);
  std::optional<std::string> removed = shell::RemoveThunarAction(*added);
  ASSERT_TRUE(removed);
  EXPECT_EQ(*removed, kUsersFile);
}

TEST(ThunarActions, RegisteringAgainReplacesOurActionOnly) {
  std::string first = *shell::PutThunarAction(kUsersFile, shell::ThunarActionText("/old/ql"));
  std::optional<std::string> second = shell::PutThunarAction(first, shell::ThunarActionText("/new/ql"));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->find("/old/ql"), std::string::npos);
  EXPECT_NE(second->find("/new/ql"), std::string::npos);
  // Putting the same action again must give the same text, or each registration would alter the
  // user's file.
  EXPECT_EQ(*shell::PutThunarAction(*second, shell::ThunarActionText("/new/ql")), *second);
  EXPECT_EQ(*shell::RemoveThunarAction(*second), kUsersFile);
}

TEST(ThunarActions, OurOwnFileEmptiesToTheFileWeMade) {
  std::string action = shell::ThunarActionText("/opt/ql");
  std::optional<std::string> removed = shell::RemoveThunarAction(shell::NewThunarActionsFile(action));
  ASSERT_TRUE(removed);
  // Lets a caller tell a file left without actions from one that still holds the user's.
  EXPECT_TRUE(shell::IsEmptyThunarActionsFile(*removed));
  EXPECT_FALSE(shell::IsEmptyThunarActionsFile(kUsersFile));
}

TEST(ThunarActions, FilesThatAreNotSafeToEditAreLeftAlone) {
  // Empty, cut off, wrong root, and a self-closed root, which is well-formed XML but is refused
  // all the same.
  const char* files[] = {
      "",
      "<actions><action><name>broken",
      "<?xml version=\"1.0\"?>\n<menu>\n</menu>\n",
      "<?xml version=\"1.0\"?>\n<actions/>\n",
  };
  std::string action = shell::ThunarActionText("/opt/ql");
  for (const char* text : files) {
    EXPECT_FALSE(shell::PutThunarAction(text, action)) << text;
  }
  EXPECT_FALSE(shell::RemoveThunarAction("<actions><action><name>broken"));
  // Having nothing of ours is not a refusal: the text comes back as it was.
  EXPECT_EQ(shell::RemoveThunarAction(kUsersFile), kUsersFile);
}

}  // namespace
