// Our default for the braille types in a mimeapps.list: set beside the
// user's lines, taken back only while it still points to us.
#include <gtest/gtest.h>

#include "shell/MimeApps.h"

namespace {

constexpr const char* kOurs = "quillet-transfer.desktop";

// The key must match whole: "text/x-brfx" and a commented line do not count. Spaces around the
// key, the value and its parts are trimmed, and an empty value gives an empty list, the same as no
// line at all.
TEST(MimeApps, ReadsTheDefaultOnlyFromItsGroup) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {"[Added Associations]\ntext/x-brf=other.desktop;\n", {}},
      {"[Default Applications]\ntext/x-brf=a.desktop;b.desktop;\n", {"a.desktop", "b.desktop"}},
      {"[Default Applications]\n  text/x-brf = a.desktop ; \n", {"a.desktop"}},
      {"[Default Applications]\ntext/x-brf=\n", {}},
      {"[Default Applications]\n#text/x-brf=a.desktop;\ntext/x-brfx=b.desktop;\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::DefaultApplications(c.text, "text/x-brf"), c.expected) << c.text;
}

// A missing group is added at the end, after a line feed if the last line had none. In a group
// that exists, the new line goes behind its last entry and before the blank line, so the gap to
// the next group stays. Setting what is already set changes nothing.
TEST(MimeApps, SettingKeepsEveryOtherLine) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {
      {"", "[Default Applications]\ntext/x-brf=quillet-transfer.desktop;\n"},
      {"[Added Associations]\ntext/plain=ed.desktop;",
       "[Added Associations]\ntext/plain=ed.desktop;\n[Default Applications]\ntext/x-brf=quillet-transfer.desktop;\n"},
      {"# mine\n[Default Applications]\ntext/plain=ed.desktop;\n\n[Added Associations]\nx/y=z;\n",
       "# mine\n[Default Applications]\ntext/plain=ed.desktop;\ntext/x-brf=quillet-transfer.desktop;\n\n"
       "[Added Associations]\nx/y=z;\n"},
      {"[Default Applications]\ntext/x-brf=quillet-transfer.desktop;\n",
       "[Default Applications]\ntext/x-brf=quillet-transfer.desktop;\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::SetDefaultApplication(c.before, "text/x-brf", kOurs), c.after) << c.before;
}

// The first name in the list is the default, so only that place is taken back. "ours;other"
// becomes "other", while "other;ours" is left alone. When ours was the only name the whole line
// goes, and the group header too if nothing is left under it. A group that was empty from the
// start keeps its header.
TEST(MimeApps, RemovalTakesBackOnlyADefaultThatStillPointsToUs) {
  struct Case {
    const char* what;
    const char* before;
    const char* after;
  } cases[] = {
      {"ours alone, in the group we added",
       "[Added Associations]\nx/y=z;\n[Default Applications]\ntext/x-brf=quillet-transfer.desktop;\n",
       "[Added Associations]\nx/y=z;\n"},
      {"ours beside the user's defaults",
       "[Default Applications]\ntext/plain=ed.desktop;\ntext/x-brf=quillet-transfer.desktop;\n\n[X]\n",
       "[Default Applications]\ntext/plain=ed.desktop;\n\n[X]\n"},
      {"someone else's default", "[Default Applications]\ntext/x-brf=other.desktop;\n",
       "[Default Applications]\ntext/x-brf=other.desktop;\n"},
      {"ours only as a fallback", "[Default Applications]\ntext/x-brf=other.desktop;quillet-transfer.desktop;\n",
       "[Default Applications]\ntext/x-brf=other.desktop;quillet-transfer.desktop;\n"},
      {"ours first, then a fallback", "[Default Applications]\ntext/x-brf=quillet-transfer.desktop;other.desktop;\n",
       "[Default Applications]\ntext/x-brf=other.desktop;\n"},
      {"ours in another group", "[Added Associations]\ntext/x-brf=quillet-transfer.desktop;\n",
       "[Added Associations]\ntext/x-brf=quillet-transfer.desktop;\n"},
      {"the user's empty group stays", "[Default Applications]\n\n[Added Associations]\n",
       "[Default Applications]\n\n[Added Associations]\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::RemoveDefaultApplication(c.before, "text/x-brf", kOurs), c.after) << c.what;
  }
}

// Two types are set and then removed, so the group must survive the first removal, while the
// second type still stands in it. For the empty file the header we added must go with the last
// line; in the third file the blank line under the user's own header remains, and so does the
// header.
TEST(MimeApps, SetThenRemoveGivesTheUsersFileBack) {
  const char* files[] = {
      "",
      "[Default Applications]\ntext/plain=ed.desktop;\n",
      "# comment\n[Added Associations]\nimage/png=eog.desktop;\n\n[Default Applications]\n\n",
      "[Default Applications]\ntext/html=firefox.desktop;\n[Removed Associations]\ntext/x-brl=x.desktop;\n",
  };
  for (const char* original : files) {
    std::string text = shell::SetDefaultApplication(original, "text/x-brf", kOurs);
    text = shell::SetDefaultApplication(text, "text/x-brl", kOurs);
    // Reads the second type back in between, so the round trip cannot pass just because setting
    // did nothing. The last file also names this type under "Removed Associations", a line that
    // must be neither read nor changed.
    ASSERT_EQ(shell::DefaultApplications(text, "text/x-brl"), std::vector<std::string>{kOurs});
    text = shell::RemoveDefaultApplication(text, "text/x-brf", kOurs);
    text = shell::RemoveDefaultApplication(text, "text/x-brl", kOurs);
    // The comparison is byte for byte, so blank lines, comments and the order of groups have to
    // come back exactly.
    EXPECT_EQ(text, original);
  }
}

}  // namespace
