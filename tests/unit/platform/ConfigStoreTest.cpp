/*
 * Runs the file-backed store against real files in a temporary folder, and the in-memory store on
 * its own. Most tests lay down raw file bytes or write through a store, call Flush, then open a
 * second store on the same path to see what reached the disk. Inner blocks end the first store's
 * life before the next one opens. The expected values also pin down how damaged, oversized or
 * foreign-encoded files are treated.
 */
#include "platform/ConfigStore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

TEST(FileConfigStoreTest, KeepsNumbersTextsAndBackslashesAcrossReopen) {
  TempDir dir;
  // The cfg folder is not made here, so the successful Flush below also shows that the store
  // creates the folders above its file.
  std::string path = dir / "cfg/settings.ini";
  {
    // This store is gone at the closing brace, so the reads further down can only be answered from
    // the file and not from values still held in memory.
    auto store = platform::OpenFileConfigStore(path);
    store->WriteNumber("Settings", "Sounds", 0);
    store->WriteText("Settings", "DefFolder", "\\Books\\New");
    store->WriteText("Settings", "Empty", "");
    ASSERT_TRUE(store->Flush());
  }
  // The raw bytes are looked at because a reopen alone would not notice escaping: backslashes
  // doubled on writing and halved on reading would still compare equal.
  EXPECT_NE(TempDir::Read(path).find("DefFolder=\\Books\\New"), std::string::npos)
      << TempDir::Read(path);
  auto store = platform::OpenFileConfigStore(path);
  EXPECT_EQ(store->ReadNumber("Settings", "Sounds"), 0);
  EXPECT_EQ(store->ReadText("Settings", "DefFolder"), "\\Books\\New");
  // An empty text is a stored value and must differ from a missing one: this optional holds "",
  // the next one holds nothing.
  EXPECT_EQ(store->ReadText("Settings", "Empty"), "");
  EXPECT_FALSE(store->ReadText("Settings", "Missing").has_value());
}

TEST(FileConfigStoreTest, TextWhereANumberBelongsReadsAsMissing) {
  TempDir dir;
  // Sounds holds letters and TSMScale nothing at all. Both must come back as no value, since a 0
  // could not be told from a number that was really stored.
  dir.Write("settings.ini", "[Settings]\nSounds=loud\nTSMScale=\nMinPauseMS=300\n");
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  EXPECT_FALSE(store->ReadNumber("Settings", "Sounds").has_value());
  EXPECT_FALSE(store->ReadNumber("Settings", "TSMScale").has_value());
  EXPECT_EQ(store->ReadNumber("Settings", "MinPauseMS"), 300);
}

TEST(FileConfigStoreTest, BadLinesReadAsMissingAndTheRestIsRead) {
  TempDir dir;
  // Each text hides one good MinPauseMS=300 among broken lines. In the first, the value 1 follows
  // an unclosed heading, so reading 300 shows that it was not credited to Settings. The second has
  // lines without a name and raw control bytes. The third starts with a UTF-8 byte order mark,
  // which must not become part of the first heading.
  const char* cases[] = {
      "[Settings\nMinPauseMS=1\n[Settings]\nMinPauseMS=300\n",      // a group that never closes
      "=5\n[Settings]\n=\nSounds=0 \n\xff\xfe\x01junk\nMinPauseMS= 300\t\n",  // blanks around a number
      "\xEF\xBB\xBF[Settings]\r\nSounds=0\r\nMinPauseMS=300\r\n[Settings]]\r\n",
  };
  for (const char* text : cases) {
    dir.Write("settings.ini", text);
    auto store = platform::OpenFileConfigStore(dir / "settings.ini");
    EXPECT_EQ(store->ReadNumber("Settings", "MinPauseMS"), 300) << text;
    // The second text has a bare "=" inside Settings. Asking for an empty name must still find
    // nothing, or such a line would act as a real entry.
    EXPECT_FALSE(store->ReadText("Settings", "").has_value()) << text;
  }
  dir.Write("settings.ini", "[Settings]\nSounds=0 \nTSM=1x\n");
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  EXPECT_EQ(store->ReadNumber("Settings", "Sounds"), 0) << "trailing blanks after a number";
  // The whole value has to be a number: 1x is not cut down to 1, while the blank after 0 in the
  // line before is tolerated.
  EXPECT_FALSE(store->ReadNumber("Settings", "TSM").has_value());
}

TEST(FileConfigStoreTest, AnOversizedFileIsSetAsideAndTheDefaultsAreUsed) {
  TempDir dir;
  // 3 << 20 is 3,145,728 bytes of filler. The valid Sounds=0 stands in front of it on purpose: a
  // store that read up to a limit and then stopped would return 0, so the missing value below
  // shows that the file is refused as a whole.
  const std::string junk = "[Settings]\nSounds=0\n" + std::string(3 << 20, 'j');  // one line of 3 MiB
  dir.Write("settings.ini", junk);
  {
    auto store = platform::OpenFileConfigStore(dir / "settings.ini");
    EXPECT_FALSE(store->ReadNumber("Settings", "Sounds").has_value()) << "nothing of the junk is read";
    store->WriteNumber("Settings", "Sounds", 1);
    ASSERT_TRUE(store->Flush());
  }
  EXPECT_EQ(TempDir::Read(dir / "settings.ini.bad"), junk) << "kept for the user to look at";
  // The new file needs to hold little more than one heading and one value, so 1024 bytes leaves
  // ample room while any copied filler would exceed it.
  EXPECT_LT(std::filesystem::file_size(dir / "settings.ini"), 1024u) << "the junk is not written back";
  EXPECT_EQ(platform::OpenFileConfigStore(dir / "settings.ini")->ReadNumber("Settings", "Sounds"), 1);
}

TEST(FileConfigStoreTest, AFileThatCannotBeWrittenFailsQuietly) {
  TempDir dir;
  // Reading and writing at this path both fail, yet opening the store and setting a value must
  // still work. Only the result of Flush reports the failure, and the folder must survive the
  // attempt.
  std::filesystem::create_directories(dir / "settings.ini");  // a folder where the file belongs
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  EXPECT_FALSE(store->ReadNumber("Settings", "Sounds").has_value());
  store->WriteNumber("Settings", "Sounds", 0);
  EXPECT_FALSE(store->Flush());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "settings.ini"));
}

TEST(FileConfigStoreTest, DeleteGroupRemovesOnlyThatGroup) {
  TempDir dir;
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  store->WriteText("RecentFolders", "1", "/home/a");
  store->WriteNumber("Settings", "Sounds", 1);
  ASSERT_TRUE(store->DeleteGroup("RecentFolders"));
  // Deleting a group that does not exist counts as success, so callers need not check for it
  // first. The test never calls Flush: the reads below show that the open store itself reflects
  // the writes and the delete.
  ASSERT_TRUE(store->DeleteGroup("NeverThere"));
  EXPECT_FALSE(store->ReadText("RecentFolders", "1").has_value());
  EXPECT_EQ(store->ReadNumber("Settings", "Sounds"), 1);
}

TEST(FileConfigStoreTest, AUtf16FileIsReadAndSavedBackAsUtf8) {
  TempDir dir;
  const std::u16string text = u"[Settings]\r\nMinPauseMS=300\r\nDefFolder=\\B\u00FCcher\r\n";
  // Both byte orders are built by hand, each behind its own mark: FF FE for little-endian, FE FF
  // for big-endian.
  for (bool little : {true, false}) {
    std::string file = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : text) {
      const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
      // Every unit becomes two bytes, so U+00FC is FC 00 or 00 FC. The braces build a string of
      // exactly two characters, which keeps the zero bytes that a C string would end at.
      file += little ? std::string{low, high} : std::string{high, low};
    }
    dir.Write("settings.ini", file);
    {
      auto store = platform::OpenFileConfigStore(dir / "settings.ini");
      EXPECT_EQ(store->ReadNumber("Settings", "MinPauseMS"), 300) << little;
      // U+00FC is C3 BC in UTF-8. The literal is split because the c of "cher" is a hexadecimal
      // digit and would otherwise be taken into the \xBC escape.
      EXPECT_EQ(store->ReadText("Settings", "DefFolder"), "\\B\xC3\xBC" "cher") << little;
      store->WriteNumber("Settings", "Sounds", 0);
      ASSERT_TRUE(store->Flush());
    }
    auto reopened = platform::OpenFileConfigStore(dir / "settings.ini");
    EXPECT_EQ(reopened->ReadNumber("Settings", "MinPauseMS"), 300) << "nothing is lost by saving";
    EXPECT_EQ(reopened->ReadNumber("Settings", "Sounds"), 0);
  }
}

TEST(FileConfigStoreTest, AFirstLineThatLooksLikeAByteOrderMarkIsSavedAsItWasRead) {
  TempDir dir;
  // A UTF-8 mark is followed by the two bytes of a UTF-16 mark. If saving dropped the first mark
  // and left FF FE at the start, the next open would take the file for UTF-16 and lose every value
  // in it.
  dir.Write("settings.ini", "\xEF\xBB\xBF\xFF\xFEnot a mark\n[Settings]\nSounds=0\n");
  {
    auto store = platform::OpenFileConfigStore(dir / "settings.ini");
    store->WriteNumber("Settings", "MinPauseMS", 300);
    ASSERT_TRUE(store->Flush());
  }
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  EXPECT_EQ(store->ReadNumber("Settings", "Sounds"), 0) << "not read back as UTF-16";
  EXPECT_EQ(store->ReadNumber("Settings", "MinPauseMS"), 300);
}

TEST(FileConfigStoreTest, AValueWrittenTwiceNeverComesBackAfterItsGroupIsRewritten) {
  TempDir dir;
  // The name 1 occurs twice in one group and once more under a heading that differs only in case.
  // DeleteGroup has to remove all three lines; one left behind could stand ahead of /new after the
  // save and win, because the first line counts.
  dir.Write("settings.ini", "[RecentFolders]\n1=/old\n1=/older\n[recentfolders]\n1=/oldest\n");
  {
    auto store = platform::OpenFileConfigStore(dir / "settings.ini");
    EXPECT_EQ(store->ReadText("RecentFolders", "1"), "/old") << "the first of two lines counts";
    ASSERT_TRUE(store->DeleteGroup("RecentFolders"));
    store->WriteText("RecentFolders", "1", "/new");
    ASSERT_TRUE(store->Flush());
  }
  auto store = platform::OpenFileConfigStore(dir / "settings.ini");
  EXPECT_EQ(store->ReadText("RecentFolders", "1"), "/new") << TempDir::Read(dir / "settings.ini");
}

TEST(FileConfigStoreTest, OnlyAChangedValueRewritesTheFile) {
  TempDir dir;
  const std::string path = dir / "settings.ini";
  const std::string saved = "; kept as the user wrote it\n[Settings]\nSounds=0\nDefFolder=\\Books\n";
  dir.Write("settings.ini", saved);
  // Replacing a file by a new one changes its inode number, while leaving it alone keeps it, so
  // this detects a rewrite even when the contents are equal. It gives 0 when the file cannot be
  // examined.
  auto inode = [&] {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const ino_t first = inode();
  {
    auto store = platform::OpenFileConfigStore(path);
    store->WriteNumber("Settings", "Sounds", 0);
    store->WriteText("Settings", "DefFolder", "\\Books");
    ASSERT_TRUE(store->Flush());
  }
  EXPECT_EQ(TempDir::Read(path), saved);
  EXPECT_EQ(inode(), first) << "values written as they were leave the file alone";
  {
    auto store = platform::OpenFileConfigStore(path);
    // This is the counterpart to the block above: a store that never saved anything would pass the
    // first half, so one real change from 0 to 1 must reach the disk.
    store->WriteNumber("Settings", "Sounds", 1);
    ASSERT_TRUE(store->Flush());
  }
  EXPECT_EQ(platform::OpenFileConfigStore(path)->ReadNumber("Settings", "Sounds"), 1);
  EXPECT_NE(inode(), first) << "a changed value is saved as a new file";
}

TEST(MemoryConfigStoreTest, ValueOfOtherTypeReadsAsMissing) {
  platform::MemoryConfigStore store;
  // The memory store remembers the type a value was written with. In a file a value is just text,
  // so a line such as MinPauseMS=300 can be read as a number; here the text "5" cannot.
  store.WriteText("S", "n", "5");
  store.WriteNumber("S", "t", 5);
  EXPECT_FALSE(store.ReadNumber("S", "n").has_value());
  EXPECT_FALSE(store.ReadText("S", "t").has_value());
}

}  // namespace
