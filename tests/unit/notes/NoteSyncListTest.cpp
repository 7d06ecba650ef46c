// The list of note pairs: the stored value format, loading and saving a
// device's section, the pair rule.
#include <gtest/gtest.h>

#include "notes/DeletionList.h"
#include "notes/NoteSyncList.h"
#include "notes/SyncDialogs.h"
#include "platform/ProfileFile.h"
#include "support/TempDir.h"

namespace {

using notes::NoteAction;
using notes::NoteSyncEntry;
using notes::NoteSyncList;
using testing_support::TempDir;

// 38 characters: 32 hexadecimal digits, 4 hyphens and the two braces.
const std::string kId = "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}";

NoteSyncEntry Entry(const std::string& name, const std::string& sub = "", uint32_t stored = 1000) {
  NoteSyncEntry e;
  e.name = name;
  e.pcFolder = "/home/ana/Notes";
  e.subfolder = sub;
  e.storedTime = stored;
  // Differs from the default stored time, so that a mix-up of the two time fields shows in the
  // written text.
  e.syncTime = 2000;
  return e;
}

// The fields are name, PC folder, subfolder, stored time, sync time and flag. As the PC folder may
// hold the separator, "plan.txt|/home/ana/a|b||1300000000|1300000100|1" reads right only if the
// last four fields are counted from the end. Blanks around a field are dropped. The name and the
// subfolder become part of a path on the card, which is why ".." and "/" are refused there.
TEST(NoteEntryFormat, ValuesReadBackOrAreRefused) {
  struct Case {
    const char* value;
    bool good;
    const char* pcFolder;
    const char* subfolder;
  };
  const Case cases[] = {
      {"plan.txt|/home/ana/Notes||1300000000|1300000100|1", true, "/home/ana/Notes", ""},
      {"  plan.txt | /home/ana/Notes | work\\2011 | 1300000000 | 1300000100 | 0  ", true, "/home/ana/Notes", "work\\2011"},
      // A negative time is how a time after 2038 is written.
      {"plan.txt|/home/ana/Notes||-5|7|1", true, "/home/ana/Notes", ""},
      // A PC folder may hold "|"; the other fields never do.
      {"plan.txt|/home/ana/a|b||1300000000|1300000100|1", true, "/home/ana/a|b", ""},
      {"plan.txt|/home/ana/Notes||0|1300000100|1", false, "", ""},            // stored time 0
      {"plan.txt|/home/ana/Notes||1300000000|0|1", false, "", ""},            // sync time 0
      {"plan.txt|/home/ana/Notes||1300000000|1300000100", false, "", ""},     // no sixth field
      {"plan.txt|/home/ana/Notes||1300000000|1300000100|2", false, "", ""},   // flag 2
      {"plan.txt|/home/ana/Notes||13x|1300000100|1", false, "", ""},          // not a number
      {"|/home/ana/Notes||1300000000|1300000100|1", false, "", ""},           // no name
      {"plan.txt|||1300000000|1300000100|1", false, "", ""},                  // no PC folder
      {"plan.txt|Notes||1300000000|1300000100|1", false, "", ""},             // relative PC folder
      {"..|/home/ana/Notes||1300000000|1300000100|1", false, "", ""},         // leads out of NOTES
      {"plan.txt|/home/ana/Notes|..\\..\\etc|1300000000|1300000100|1", false, "", ""},
      {"plan.txt|/home/ana/Notes|a/b|1300000000|1300000100|1", false, "", ""},
  };
  for (const Case& c : cases) {
    auto e = notes::ParseEntry(c.value);
    ASSERT_EQ(e.has_value(), c.good) << c.value;
    // A refused value leaves no entry, and the checks below would look into an empty optional.
    if (!c.good) continue;
    EXPECT_EQ(e->name, "plan.txt");
    EXPECT_EQ(e->pcFolder, c.pcFolder) << c.value;
    EXPECT_EQ(e->subfolder, c.subfolder) << c.value;
    // Reading, writing and reading again must keep the stored time. This matters most for -5,
    // which is held as the unsigned 4294967291 and has to be written as a negative number again.
    EXPECT_EQ(notes::ParseEntry(notes::FormatEntry(*e))->storedTime, e->storedTime) << c.value;
  }
}

// An empty or false field still takes its place, so six fields are written. Times are held as
// unsigned 32-bit values but written as signed ones: 0xFFFFFFFF becomes -1.
TEST(NoteEntryFormat, WritesTheSixFields) {
  NoteSyncEntry e = Entry("plan.txt", "work", 1300000000);
  e.synchronised = false;
  EXPECT_EQ(notes::FormatEntry(e), "plan.txt|/home/ana/Notes|work|1300000000|2000|0");
  e.storedTime = 0xFFFFFFFFu;  // after 2038 the signed text is negative
  EXPECT_EQ(notes::FormatEntry(e), "plan.txt|/home/ana/Notes|work|-1|2000|0");
}

TEST(NoteSyncListStore, LoadStopsAtTheFirstMissingKeyAndSkipsBadValues) {
  TempDir dir;
  std::string path = dir.Write("NoteSync.ini", "[" + kId +
                                                   "]\n"
                                                   "1=a.txt|/p||100|200|1\n"
                                                   "2=bad.txt|/p||0|200|1\n"
                                                   "3=B.TXT|/p|w|100|200|1\n"
                                                   "4=b.txt|/q|W|300|400|0\n"
                                                   "6=c.txt|/p||100|200|1\n"
                                                   "[{OTHER}]\n1=x.txt|/p||1|2|1\n");
  platform::ProfileFile store(path);
  NoteSyncList list;
  // Key 2 has a stored time of 0 and is skipped without ending the loop, while the gap at key 5
  // does end it. The section of the other device is not touched.
  list.Load(store, kId);
  // Key 5 is missing: c.txt is not read. Key 4 is the same pair as key 3
  // (case does not count) and replaces it in place.
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(list[0].name, "a.txt");
  EXPECT_EQ(list[1].name, "b.txt");
  EXPECT_EQ(list[1].pcFolder, "/q");
  EXPECT_FALSE(list[1].synchronised);
  // Name and subfolder together make the pair and both ignore case, so "B.txt" in "w" finds the
  // entry stored as "b.txt" in "W". The same name directly in NOTES is another pair and gives -1.
  EXPECT_EQ(list.Find("B.txt", "w"), 1);
  EXPECT_EQ(list.Find("b.txt", ""), -1);
}

// The last value is cut off after "2" and has five fields instead of six. It is refused as a whole
// rather than read with a wrong sync time, and the entry before it is kept.
TEST(NoteSyncListStore, ATruncatedStoreIsReadAsFarAsItIsSound) {
  TempDir dir;
  std::string path = dir.Write("NoteSync.ini", "[" + kId + "]\n1=a.txt|/p||100|200|1\n2=b.txt|/p||100|2");
  platform::ProfileFile store(path);
  NoteSyncList list;
  list.Load(store, kId);
  ASSERT_EQ(list.Size(), 1u);
  EXPECT_EQ(list[0].name, "a.txt");
}

TEST(NoteSyncListStore, SaveReplacesTheSectionAndEmptiesTheList) {
  TempDir dir;
  std::string path = dir.Write("NoteSync.ini", "[" + kId + "]\n1=old.txt|/p||1|2|1\n2=older.txt|/p||1|2|1\n");
  platform::ProfileFile store(path);
  NoteSyncList list;
  list.SetSyncId(kId);
  list.AddOrReplace(Entry("new.txt"));
  // Writes numbered keys from 1 and, once that has succeeded, empties the list. Anyone who needs
  // the entries afterwards has to load them again.
  ASSERT_TRUE(list.Save(store));
  EXPECT_TRUE(list.Empty());
  // The old section had keys 1 and 2. If key 2 were left behind, the next Load would bring back
  // older.txt.
  EXPECT_EQ(store.Keys(kId), std::vector<std::string>{"1"});
  NoteSyncList again;
  again.Load(store, kId);
  ASSERT_EQ(again.Size(), 1u);
  EXPECT_EQ(again[0].name, "new.txt");
  // An empty list leaves an empty section: nothing is loaded next time.
  again.SetSyncId(kId);
  // Clear must leave the identifier in place. Without one Save would write nothing, and new.txt
  // would be loaded again below.
  again.Clear();
  ASSERT_TRUE(again.Save(store));
  again.Load(store, kId);
  EXPECT_TRUE(again.Empty());
}

TEST(NoteSyncListStore, WithoutIdentifierNothingIsWritten) {
  TempDir dir;
  platform::ProfileFile store(dir / "NoteSync.ini");
  NoteSyncList list;
  list.AddOrReplace(Entry("a.txt"));
  // True here means only that nothing went wrong: no file is made, and unlike after a real save
  // the list keeps its entry.
  EXPECT_TRUE(list.Save(store));
  EXPECT_FALSE(std::filesystem::exists(dir / "NoteSync.ini"));
  EXPECT_EQ(list.Size(), 1u);
}

// The folder for the store does not exist, so writing fails. The entries must survive that, as
// they would otherwise be neither on disk nor in memory.
TEST(NoteSyncListStore, AFailedWriteKeepsTheList) {
  TempDir dir;
  platform::ProfileFile store(dir / "missing-folder/NoteSync.ini");
  NoteSyncList list;
  list.SetSyncId(kId);
  list.AddOrReplace(Entry("a.txt"));
  EXPECT_FALSE(list.Save(store));
  EXPECT_EQ(list.Size(), 1u);
}

TEST(NoteSyncListPairs, RemovingKeepsTheLookUpRight) {
  NoteSyncList list;
  for (const char* n : {"a.txt", "b.txt", "c.txt", "d.txt"}) list.AddOrReplace(Entry(n));
  // The positions are those before the call, in no order and with 2 given twice. From a, b, c, d
  // this takes a and c once each and leaves b and d.
  list.RemoveIndices({2, 0, 2});
  ASSERT_EQ(list.Size(), 2u);
  EXPECT_EQ(list.Find("b.txt", ""), 0);
  // d.txt was at 3 and is now at 1. The look-up has to follow each removal, or a later change by
  // index would hit another note.
  EXPECT_EQ(list.Find("d.txt", ""), 1);
  EXPECT_EQ(list.Find("a.txt", ""), -1);
  list.RemoveAt(0);
  EXPECT_EQ(list.Find("d.txt", ""), 0);
}

// Both kinds of line end give the same list, blank lines are skipped and blanks around a path are
// dropped. A line is refused when one of its parts is ".." or when it holds a control character.
// Two dots inside a name, as in "fine..txt", are allowed.
TEST(DeletionListText, LineEndsAndLimit) {
  EXPECT_EQ(notes::ParseDeletionList("\\Books\\a.txt\r\n\r\n  \\NOTES\\b.txt \r\n"),
            notes::ParseDeletionList("\\Books\\a.txt\n\n\\NOTES\\b.txt\n"));
  EXPECT_EQ(notes::ParseDeletionList("\\Books\\a.txt\n\n\\NOTES\\b.txt"),
            (std::vector<std::string>{"\\Books\\a.txt", "\\NOTES\\b.txt"}));
  // What lies past the first 8192 bytes is not read.
  std::string big(notes::kDeletionListLimit - 4, 'x');
  // The first line takes 3 bytes, the long one 8188 and its line end 1, which is exactly 8192. The
  // tail begins just past the limit, so two lines are left.
  EXPECT_EQ(notes::ParseDeletionList("\\a\n" + big + "\n\\tail.txt\n").size(), 2u);
  // Nothing that could lead off the card.
  EXPECT_EQ(notes::ParseDeletionList("\\..\\x\n..\n\\a\\..\\..\\b\n\\ok\x01name\n\\fine..txt\n"),
            (std::vector<std::string>{"\\fine..txt"}));
}

TEST(SyncIdText, OnlyABracedGuid) {
  EXPECT_TRUE(notes::IsSyncIdText(kId));
  // 37 characters keep everything but the closing brace.
  EXPECT_FALSE(notes::IsSyncIdText(kId.substr(0, 37)));
  EXPECT_FALSE(notes::IsSyncIdText("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8FG}"));
  EXPECT_FALSE(notes::IsSyncIdText("[0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9]"));
  // All the digits are right and the length too, but a bracket stands where a hyphen belongs, so
  // each hyphen's place has to be checked.
  EXPECT_FALSE(notes::IsSyncIdText("{0A1B2C3D-4E5F-6071-8293]A4B5C6D7E8F9}"));
}

// The lines are sorted by the text shown, in which the subfolder comes first: "work\\plan.txt"
// falls between alpha and zeta. "to" and "from" are seen from the device, and a conflict gets "<>"
// with a note that the user will be asked. A pair with nothing to do has no line.
TEST(ConfirmationLines, OnlyNotesToCopyInAlphabeticalOrder) {
  NoteSyncList list;
  list.AddOrReplace(Entry("zeta.txt"));
  list.AddOrReplace(Entry("plan.txt", "work"));
  list.AddOrReplace(Entry("alpha.txt"));
  list.AddOrReplace(Entry("same.txt"));
  list.SetAction(0, NoteAction::PcToDevice);
  list.SetAction(1, NoteAction::DeviceToPc);
  list.SetAction(2, NoteAction::Conflict);
  list.SetAction(3, NoteAction::Nothing);
  auto lines = notes::BuildConfirmLines(list);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "alpha.txt <> /home/ana/Notes [prompting required]");
  // The position in the list, not in the sorted lines. A choice made on a line has to be carried
  // back through it: alpha.txt is shown first but is entry 2.
  EXPECT_EQ(lines[0].entry, 2u);
  EXPECT_EQ(lines[1].text, "work\\plan.txt to /home/ana/Notes");
  EXPECT_EQ(lines[1].entry, 1u);
  EXPECT_EQ(lines[2].text, "zeta.txt from /home/ana/Notes");
  EXPECT_EQ(lines[2].entry, 0u);
}

TEST(NoteDialogTexts, PromptsAndConflictQuestion) {
  EXPECT_EQ(notes::RetrievePrompt(1), "Select the folder where the file will be saved.");
  EXPECT_EQ(notes::RetrievePrompt(2), "Select the folder where the files will be saved.");
  NoteSyncEntry e = Entry("plan.txt", "work");
  // The two times are 86400 seconds, one day, apart in early March 2011. The year is the same in
  // any time zone, so the test looks only for that and not for a day or an hour.
  e.pcTime = 1299251220;
  e.deviceTime = 1299337620;
  auto q = notes::BuildConflictQuestion(e);
  EXPECT_EQ(q.nameLine, "Note name: work\\plan.txt");
  EXPECT_NE(q.timesLine.find("On the Quillet: changed "), std::string::npos);
  EXPECT_NE(q.timesLine.find("On your PC: changed "), std::string::npos);
  EXPECT_NE(q.timesLine.find("2011"), std::string::npos);
}

}  // namespace
