/*
 * Pins down the results of ProgramUtilities for paths, line ends, version numbers, readable sizes
 * and times, file reading, per-user folders and starting other programs. Most tests walk a table
 * of inputs and expected results, and many add the input to the failure message so that the bad
 * row can be found. The tests that touch files work in a temporary folder. The folder tests share
 * a fixture that points the XDG variables into such a folder before the test body asks for a path.
 */
#include "core/ProgramUtilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"

using core::FileVersion;
using core::ProgramUtilities;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// The extension runs from the last dot to the end of the text, with no regard for separators: a
// folder "my.docs" above a file without a dot yields ".docs\readme". A trailing separator is
// skipped for the name but not for the parent, so "C:\notes\" is named "notes" and has "C:\notes"
// as its parent. A root keeps its separator ("C:\", "/"), while a path with no separator has an
// empty parent, even after a drive letter.
TEST(PathPiecesTest, ExtensionNameAndParent) {
  struct Case { std::string path, extension, name, parent; };
  const Case cases[] = {
      {"C:\\a\\b.txt", ".txt", "b.txt", "C:\\a"},
      {"C:\\my.docs\\readme", ".docs\\readme", "readme", "C:\\my.docs"},
      {"C:\\notes\\", "", "notes", "C:\\notes"},
      {"C:b.txt", ".txt", "b.txt", ""},
      {"b.txt", ".txt", "b.txt", ""},
      {"C:\\a.txt", ".txt", "a.txt", "C:\\"},
      {"/home/u/book.brf", ".brf", "book.brf", "/home/u"},
      {"/a.txt", ".txt", "a.txt", "/"},
      {"\\NOTES\\n1.txt", ".txt", "n1.txt", "\\NOTES"},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(core::ProgramUtilities::GetExtension(c.path), c.extension);
    EXPECT_EQ(core::ProgramUtilities::GetNamePart(c.path), c.name);
    EXPECT_EQ(core::ProgramUtilities::GetParentFolder(c.path), c.parent);
  }
}

TEST(PathPiecesTest, RemoveExtensionAndDriveRoot) {
  struct Case { std::string in, out; };
  // Everything from the last dot on is cut, so "C:\dir.x\" also loses its closing backslash. A
  // text without a dot stays as it is.
  const Case cases[] = {{"C:\\a\\b.txt", "C:\\a\\b"}, {"C:\\dir.x\\", "C:\\dir"}, {"plain", "plain"}};
  for (const Case& c : cases) {
    std::string s = c.in;
    core::ProgramUtilities::RemoveExtension(s);
    EXPECT_EQ(s, c.out);
  }
  // A drive root needs the letter, the colon and one separator of either kind; "C:" alone and the
  // Unix root do not count.
  EXPECT_TRUE(core::ProgramUtilities::IsDriveRoot("C:\\"));
  EXPECT_TRUE(core::ProgramUtilities::IsDriveRoot("d:/"));
  EXPECT_FALSE(core::ProgramUtilities::IsDriveRoot("C:"));
  EXPECT_FALSE(core::ProgramUtilities::IsDriveRoot("C:\\a"));
  EXPECT_FALSE(core::ProgramUtilities::IsDriveRoot("/"));
}

TEST(LineEndsTest, OnlyTextsWithOneKindOfLineEndAreChanged) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\rb\r", "a\r\nb\r\n"},
      {"a\r\nb\n", "a\r\nb\n"},  // mixed: left alone
      {"a\nb\rc", "a\nb\rc"},
      {"no line ends", "no line ends"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    core::ProgramUtilities::NormalizeLineEnds(s);
    EXPECT_EQ(s, c.out);
  }
}

TEST(VersionsTest, ParseFormatAndCompare) {
  struct Case { std::string text; uint32_t ms, ls; std::string formatted; };
  const Case cases[] = {
      {"2.1.0.18", 0x20001, 0x12, "2.1.0.18"},
      {"5", 0x50000, 0, "5.0.0.0"},
      {"1.4.7.12", 0x10004, 0x7000C, "1.4.7.12"},
      {"70000.1", (70000u & 0xFFFF) << 16 | 1, 0, "4464.1.0.0"},  // cut to 16 bits
      {"3b.2x", 0x30002, 0, "3.2.0.0"},                          // leading digits only
      {"", 0, 0, "0.0.0.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    core::FileVersion v = core::ProgramUtilities::ParseVersion(c.text);
    EXPECT_EQ(v.ms, c.ms);
    EXPECT_EQ(v.ls, c.ls);
    EXPECT_EQ(core::ProgramUtilities::FormatVersion(v), c.formatted);
  }
  struct Cmp { std::string a, b; int result; };
  const Cmp comparisons[] = {
      {"1.0.5.9", "1.0.6.0", -1}, {"1.0.6.0", "1.0.5.9", 1}, {"2.0", "2.0.0.0", 0}, {"2.0", "1.9.9.9", 1}};
  for (const Cmp& c : comparisons) {
    EXPECT_EQ(core::ProgramUtilities::CompareVersions(core::ProgramUtilities::ParseVersion(c.a),
                                                core::ProgramUtilities::ParseVersion(c.b)),
              c.result)
        << c.a << " vs " << c.b;
  }
}

TEST(NumbersTest, FormatSize) {
  struct Case { uint32_t n; std::string text; };
  // The unit is picked from the exact size before rounding. 1048575 is one byte short of a
  // megabyte, so it stays in KB and rounds up to "1024.0 KB". The last row is the largest value a
  // uint32_t can hold.
  const Case cases[] = {
      {0, "0 bytes"},           {1023, "1023 bytes"},     {1024, "1.0 KB"},
      {1048575, "1024.0 KB"},   {1048576, "1.0 MB"},      {1073741823, "1024.0 MB"},
      {1073741824, "1.0 GB"},   {4294967295u, "4.0 GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(core::ProgramUtilities::FormatSize(c.n), c.text) << c.n;
}

TEST(NumbersTest, FormatListeningTime) {
  struct Case { uint64_t seconds; std::string text; };
  // Times round to the nearest minute, and from 59.5 minutes (3570 s) on they are given in hours.
  // The hours come from the seconds, not from the rounded minutes: 5399 s is 1.4997 hours and
  // stays at 1, whereas going through 90 minutes would make it 2. In the last row 268435 / 3600 =
  // 74.6, shown as 75.
  const Case cases[] = {
      {0, "less than a minute"}, {29, "less than a minute"}, {30, "about 1 minute"},
      {89, "about 1 minute"},    {90, "about 2 minutes"},    {3569, "about 59 minutes"},
      {3570, "about 1 hour"},    {5399, "about 1 hour"},     {5400, "about 2 hours"},
      {268435, "about 75 hours"},  // 2 GiB at 64 kbit/s
  };
  for (const Case& c : cases) EXPECT_EQ(core::ProgramUtilities::FormatListeningTime(c.seconds), c.text) << c.seconds;
}

TEST(NumbersTest, ParseHexCountsWhatItConsumed) {
  struct Case { std::string text; uint32_t value; size_t consumed; };
  // The count includes leading white space: two blanks and "1a" make 4. Reading stops at the first
  // character that is no hex digit, so "0x10" is not taken as a prefixed number; only its 0 is
  // read, which with the tab makes 2.
  const Case cases[] = {
      {"  1aG", 26, 4}, {"FF", 255, 2}, {"\t0x10", 0, 2}, {"", 0, 0}, {"zz", 0, 0}, {"DEADbeef ", 0xDEADBEEF, 8},
  };
  for (const Case& c : cases) {
    // Starts at a value no row expects, so a call that leaves the count unset fails even where 0
    // is due.
    size_t consumed = 99;
    EXPECT_EQ(core::ProgramUtilities::ParseHex(c.text, consumed), c.value) << c.text;
    EXPECT_EQ(consumed, c.consumed) << c.text;
  }
}

TEST(NumbersTest, NearlyEqualMeansLessThanThreeApart) {
  EXPECT_TRUE(core::ProgramUtilities::IsNearlyEqual(100, 102));
  EXPECT_TRUE(core::ProgramUtilities::IsNearlyEqual(102, 100));
  EXPECT_FALSE(core::ProgramUtilities::IsNearlyEqual(100, 103));
  // The difference has to be taken in 64 bits; cut down to 32 bits it would be -1 or 1 and pass as
  // nearly equal.
  EXPECT_FALSE(core::ProgramUtilities::IsNearlyEqual(0, 4294967295LL));
}

TEST(FilesTest, ReadTextFileAndSize) {
  TempDir dir;
  std::string path = dir.Write("a.txt", "hello world");
  std::string text = "old";
  EXPECT_TRUE(core::ProgramUtilities::ReadTextFile(path, text));
  EXPECT_EQ(text, "hello world");
  // The third argument caps how much is read. A longer file is cut and still counts as success.
  EXPECT_TRUE(core::ProgramUtilities::ReadTextFile(path, text, 5));
  EXPECT_EQ(text, "hello");
  text = "kept";
  EXPECT_TRUE(core::ProgramUtilities::ReadTextFile(dir.Write("empty.txt", ""), text));
  EXPECT_EQ(text, "kept") << "an empty file leaves the text as it was";
  EXPECT_FALSE(core::ProgramUtilities::ReadTextFile(dir / "missing.txt", text));
  EXPECT_FALSE(core::ProgramUtilities::ReadTextFile(dir.Path(), text));

  uint64_t size = 0;
  EXPECT_TRUE(core::ProgramUtilities::ReadFileSize(path, size));
  EXPECT_EQ(size, 11u);
  EXPECT_FALSE(core::ProgramUtilities::ReadFileSize(dir / "missing.txt", size));
  std::string locked = dir.Write("locked.txt", "x");
  chmod(locked.c_str(), 0);
  // Root may open a file whatever its mode bits say, so the refusal can only be expected for other
  // users. It also shows that the size needs a readable file, since a plain stat would succeed
  // here.
  if (geteuid() != 0) {
    EXPECT_FALSE(core::ProgramUtilities::ReadFileSize(locked, size));
  }
}

class PlacesTest : public ::testing::Test {
 protected:
  // Must stay the first member: the two variables below build their values from it, and members
  // are constructed in order of declaration and destroyed in reverse.
  TempDir home;
  ScopedEnv data{"XDG_DATA_HOME", home / "data"};
  ScopedEnv cache{"XDG_CACHE_HOME", home / "cache"};
};

TEST_F(PlacesTest, UserDataAndPendingFoldersAreCreated) {
  EXPECT_EQ(core::ProgramUtilities::GetUserDataFolder(), home / "data/OVR/Quillet Transfer");
  EXPECT_EQ(core::ProgramUtilities::GetPendingFolder(), home / "data/OVR/Quillet Transfer/pending");
  // Nothing in the test makes this folder, so asking for the path must have created it with all
  // its levels.
  EXPECT_TRUE(core::ProgramUtilities::IsFolder(home / "data/OVR/Quillet Transfer/pending"));
}

TEST_F(PlacesTest, UserDataFolderIsEmptyWhenALevelCannotBeMade) {
  // A plain file takes the place of the first level, so no folder can be made below it. The empty
  // text is the sign of failure, and the pending folder passes it on instead of building a path on
  // nothing.
  home.Write("data/OVR", "a file where the folder should be");
  EXPECT_EQ(core::ProgramUtilities::GetUserDataFolder(), "");
  EXPECT_EQ(core::ProgramUtilities::GetPendingFolder(), "");
}

TEST_F(PlacesTest, TempFolderIsPrivate) {
  core::ProgramUtilities utils;
  std::string temp = utils.GetTempFolder();
  EXPECT_EQ(temp, home / "cache/OVR/Quillet Transfer/tmp");
  struct stat st {};
  ASSERT_EQ(stat(temp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(PlacesTest, ProgramFoldersFollowTheModulePath) {
  // The folders are derived from the text of the path alone; nothing exists under "prog" here.
  core::ProgramUtilities utils(home / "prog/ql");
  EXPECT_EQ(utils.GetProgramFolder(), home / "prog");
  EXPECT_EQ(utils.GetSoundsFolder(), home / "prog/Sounds");
  EXPECT_EQ(utils.GetCommonFilesFolder(), home / "prog/common");
  EXPECT_EQ(core::ProgramUtilities("ql").GetProgramFolder(), "") << "no separator, no folder";
}

TEST_F(PlacesTest, ReaderIsFoundThroughItsInstallRecord) {
  core::ProgramUtilities missing(home / "prog/ql");
  EXPECT_EQ(missing.GetReaderPath(), "") << "no record means not installed";

  // A relative AppPath counts from the program folder, so "." leads to "prog/tlr". The absolute
  // path further down ends in a slash, which must not be doubled. Each record is read through a
  // new object, so the test does not settle whether one object would notice a changed record.
  home.Write("prog/common/installed/Tomeline Reader.ini", "[Install]\nAppPath=.\n");
  core::ProgramUtilities relative(home / "prog/ql");
  EXPECT_EQ(relative.GetReaderPath(), home / "prog/tlr");

  home.Write("prog/common/installed/Tomeline Reader.ini", "[Install]\nAppPath=/opt/reader/\n");
  core::ProgramUtilities absolute(home / "prog/ql");
  EXPECT_EQ(absolute.GetReaderPath(), "/opt/reader/tlr");
  EXPECT_EQ(absolute.ReadRegistryText("../escape", "AppPath"), "");
}

TEST(OpenWithShellTest, StartsProgramsWithArgumentsAndFailsOnNothing) {
  TempDir dir;
  // The script writes its first argument to "out" beside itself. The argument holds blanks and a
  // semicolon, so it arrives whole only if no shell splits or runs it on the way.
  std::string script = dir.Write("prog.sh", "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/out\"\n");
  chmod(script.c_str(), 0755);
  ASSERT_TRUE(core::ProgramUtilities::OpenWithShell(script, {"two words; rm -rf /"}));
  // The call may return before the script has run, so the test waits up to 200 times 10 ms, or two
  // seconds, for the file.
  for (int i = 0; i < 200 && !std::filesystem::exists(dir / "out"); ++i) usleep(10000);
  // The redirection creates the file before echo fills it, hence a little more time before
  // reading.
  usleep(20000);
  EXPECT_EQ(TempDir::Read(dir / "out"), "two words; rm -rf /\n");
  EXPECT_FALSE(core::ProgramUtilities::OpenWithShell(""));
}

TEST(VersionTextTest, TheTestProgramHasNoVersionNote) {
  // The version text comes from the running program's note; the staged
  // programs are checked by the staging tests.
  core::ProgramUtilities utils("/bin/true");
  EXPECT_EQ(utils.GetVersionText(), "");
}

}  // namespace
