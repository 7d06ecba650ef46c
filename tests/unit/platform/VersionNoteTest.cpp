/*
 * Reads the version note out of an ELF program, with the running test program as the good example.
 */
#include "platform/VersionNote.h"

#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

TEST(VersionNoteTest, ReadsTheNoteTheBuildWroteIntoThisProgram) {
  auto v = platform::ReadVersionNote(platform::ModulePath());
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, (platform::VersionNumbers{1, 0, 0, 0}));
}

TEST(VersionNoteTest, FilesWithoutANoteGiveNothing) {
  TempDir dir;
  // The cases fail at different depths: no file, no ELF mark, a header cut off after 7 bytes, and
  // a complete program that lacks the note.
  const std::string cases[] = {
      dir / "missing",
      dir.Write("text", "not an ELF file"),
      dir.Write("truncated", std::string("\x7f" "ELF\x02\x01\x01", 7)),
      "/bin/true",  // a real ELF program without our note
  };
  for (const std::string& path : cases) {
    EXPECT_FALSE(platform::ReadVersionNote(path).has_value()) << path;
  }
}

}  // namespace
