/*
 * Runs argument lists through TransferCommandLine::Parse and compares every result with a table.
 * Switches are matched without regard to case and may start with a slash or a hyphen. Other
 * arguments become files, unless a preceding switch takes them as its folder or volume.
 */
#include "app/TransferCommandLine.h"

#include <gtest/gtest.h>

using app::TransferCommandLine;

namespace {

// The table fills this by position, so a new member belongs at the end, with a default, or the
// existing rows shift.
struct Expect {
  std::vector<std::string> args;
  std::vector<std::string> files;
  std::string folder;
  std::string media;
  // Set by a leading "!", which is then stripped: "!/media/u/CD" gives /media/u/CD and true.
  bool left = false;
  // The values add up: /DEL, /Q and -NoProgress give 2 + 1 + 4 = 7, and /Verify with /del gives 8
  // + 2 = 10.
  unsigned flags = 0;  // 1 quiet, 2 delete, 4 no progress, 8 verify
  bool init = false, uninit = false, devchange = false, updated = false;
  std::vector<std::string> unknown = {};
};

TEST(TransferCommandLineTest, Grammar) {
  const Expect cases[] = {
      {{}, {}, "", ""},
      {{"a.txt", "b c.doc"}, {"a.txt", "b c.doc"}, "", ""},
      {{"/qlfolder", "\\Books", "a.txt"}, {"a.txt"}, "\\Books", ""},
      {{"a.txt", "/qlfolder"}, {"a.txt"}, "", ""},  // "qlfolder" last is ignored
      {{"/DEL", "/Q", "-NoProgress", "x"}, {"x"}, "", "", false, 7},
      {{"/delete", "x"}, {"x"}, "", "", false, 0, false, false, false, false, {"/delete"}},  // not ours: reported
      {{"/q", "/tmp", "-x"}, {"/tmp"}, "", "", false, 1, false, false, false, false, {"-x"}},  // a top-level folder
      {{"/Verify", "/del", "x"}, {"x"}, "", "", false, 10},
      {{"/mediachange", "!"}, {}, "", "", false},   // "!" alone names no volume
      {{"/mediachange", "/media/u/CD"}, {}, "", "/media/u/CD", false},
      {{"/mediachange", "!/media/u/CD"}, {}, "", "/media/u/CD", true},
      {{"-MEDIACHANGE", "E"}, {}, "", "E", false},
      {{"/init"}, {}, "", "", false, 0, true},
      {{"/uninit"}, {}, "", "", false, 0, false, true},
      {{"/devchange"}, {}, "", "", false, 0, false, false, true},
      {{"/updated", "/qlfolder", "\\N", "/unknown", "f"}, {"f"}, "\\N", "", false, 0, false, false, false, true,
       {"/unknown"}},
      {{"/qlfolder", "/q", "x"}, {}, "x", "", false, 1},  // the folder is the next non-switch
      // Taken exactly as given: blanks kept, a line feed is part of the name,
      // an empty argument names nothing.
      {{"/q", "/del", "/p/trail.txt ", " lead.txt", "nonexistent\n/p/victim.txt", ""},
       {"/p/trail.txt ", " lead.txt", "nonexistent\n/p/victim.txt"}, "", "", false, 3},
      {{"/home/u/a.txt", "/a.txt", "/media/u/CD"}, {"/home/u/a.txt", "/a.txt", "/media/u/CD"}, "", ""},  // paths, not switches
  };
  for (const Expect& c : cases) {
    std::string shown;
    for (auto& a : c.args) shown += a + " ";
    // Names the arguments in a failure, as all rows share the checks below.
    SCOPED_TRACE(shown);
    TransferCommandLine line;
    // A new object for each row keeps files and flags of one row out of the next.
    line.Parse(c.args);
    EXPECT_EQ(line.files, c.files);
    EXPECT_EQ(line.targetFolder, c.folder);
    EXPECT_EQ(line.mediaChange, c.media);
    EXPECT_EQ(line.mediaLeft, c.left);
    EXPECT_EQ(line.HandoffFlags(), c.flags);
    EXPECT_EQ(line.init, c.init);
    EXPECT_EQ(line.uninit, c.uninit);
    EXPECT_EQ(line.deviceChange, c.devchange);
    EXPECT_EQ(line.updated, c.updated);
    EXPECT_EQ(line.unknownSwitches, c.unknown);
  }
}

}  // namespace
