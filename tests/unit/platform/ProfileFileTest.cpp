/*
 * Checks the INI reader and writer on files whose exact bytes the tests choose. Reads are lenient:
 * missing files, sections and keys give empty results or the caller's default. Writes go straight
 * to the file, which one test compares byte for byte.
 */
#include "platform/ProfileFile.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using platform::ProfileFile;
using testing_support::TempDir;

namespace {

class ProfileFileTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string path = dir / "sections.ini";
};

TEST_F(ProfileFileTest, ReadsValuesWithoutRegardToCaseOfNames) {
  // Line ends are mixed, and one key has blanks around its equals sign that belong to neither name
  // nor value. The backslash at the end of Folder must not join the next line to it.
  dir.Write("sections.ini", "; comment\r\n[Markers]\r\nChapter = ##\r\nFolder=C:\\Books\\\r\n[Other]\nChapter=x\n");
  ProfileFile ini(path);
  EXPECT_EQ(ini.ReadText("markers", "CHAPTER"), "##");
  EXPECT_EQ(ini.ReadText("Markers", "Folder"), "C:\\Books\\") << "backslashes are kept as they stand";
  EXPECT_EQ(ini.ReadText("Other", "Chapter"), "x");
  EXPECT_FALSE(ini.Read("Markers", "Missing").has_value());
  EXPECT_FALSE(ini.Read("Missing", "Chapter").has_value());
}

TEST_F(ProfileFileTest, MissingOrUnreadableFileGivesNothing) {
  ProfileFile missing(dir / "none.ini");
  EXPECT_FALSE(missing.Read("A", "b").has_value());
  EXPECT_TRUE(missing.Keys("A").empty());
  EXPECT_EQ(missing.ReadInt("A", "b", 7), 7);
  // A folder given as the file behaves like a missing file.
  ProfileFile folder(dir.Path());
  EXPECT_FALSE(folder.Read("A", "b").has_value());
}

TEST_F(ProfileFileTest, MalformedLinesAreSkipped) {
  dir.Write("sections.ini", "garbage line\n[Broken\nkey=before any section\n[S]\n=no key\nnumber=12x\nok=3\n");
  ProfileFile ini(path);
  EXPECT_EQ(ini.ReadInt("S", "number", -1), -1) << "a number with trailing text reads as missing";
  EXPECT_EQ(ini.ReadInt("S", "ok", -1), 3);
  // The line "=no key" is still listed, as a key with an empty name. The garbage line and the
  // entry ahead of the first valid heading do not show up.
  EXPECT_EQ(ini.Keys("S"), (std::vector<std::string>{"", "number", "ok"}));
}

TEST_F(ProfileFileTest, WriteUpdatesInPlaceAndKeepsOtherLines) {
  dir.Write("sections.ini", "; keep me\n[A]\nx=1\ny=2\n[B]\nx=3\n");
  ProfileFile ini(path);
  ASSERT_TRUE(ini.Write("a", "X", "10"));
  ASSERT_TRUE(ini.Write("A", "z", "new"));
  ASSERT_TRUE(ini.Write("C", "w", "\\NOTES"));
  // A replaced line takes the caller's spelling of the key, X, while the heading keeps its own,
  // [A]. A new key goes to the end of its section, before [B], and a new section to the end of the
  // file. All lines come out with CR LF, though the input had bare line feeds.
  EXPECT_EQ(TempDir::Read(path),
            "; keep me\r\n[A]\r\nX=10\r\ny=2\r\nz=new\r\n[B]\r\nx=3\r\n[C]\r\nw=\\NOTES\r\n");
}

TEST_F(ProfileFileTest, DeleteSectionAndKey) {
  dir.Write("sections.ini", "[A]\nx=1\n[B]\nx=2\ny=3\n");
  ProfileFile ini(path);
  ASSERT_TRUE(ini.DeleteSection("a"));
  ASSERT_TRUE(ini.DeleteKey("B", "X"));
  EXPECT_EQ(ini.Sections(), std::vector<std::string>{"B"});
  EXPECT_EQ(ini.Keys("B"), std::vector<std::string>{"y"});
}

TEST_F(ProfileFileTest, NumberedKeysStopAtFirstGap) {
  dir.Write("sections.ini", "[L]\n1=a\n2=b\n4=d\n");
  // Counting starts at 1 and ends at the missing 3, so 4=d is never reached. The second argument
  // caps how many are read, as the call with 2 shows.
  EXPECT_EQ(ProfileFile(path).ReadNumbered("L", 21), (std::vector<std::string>{"a", "b"}));
  ProfileFile ini(path);
  // The section is replaced rather than merged. If 4=d stayed, it would follow directly on the new
  // 3 and be read as a fourth entry.
  ASSERT_TRUE(ini.WriteNumbered("L", {"p", "q", "r"}));
  EXPECT_EQ(ini.ReadNumbered("L", 21), (std::vector<std::string>{"p", "q", "r"}));
  EXPECT_EQ(ini.ReadNumbered("L", 2), (std::vector<std::string>{"p", "q"}));
  EXPECT_FALSE(ini.Read("L", "4").has_value()) << "old keys are gone";
}

TEST_F(ProfileFileTest, RefusesValuesThatWouldBreakTheFile) {
  ProfileFile ini(path);
  // The part after the line feed would become a line of its own when the file is read again.
  EXPECT_FALSE(ini.Write("A", "x", "two\nlines"));
  EXPECT_FALSE(ini.Write("", "x", "v"));
  // The folder above the file is not created; the write fails instead.
  EXPECT_FALSE(ProfileFile(dir / "missing-folder/x.ini").Write("A", "x", "v"));
}

}  // namespace
