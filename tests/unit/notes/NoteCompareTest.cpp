// Which way a pair of notes goes, and what a comparison forgets.
#include <gtest/gtest.h>

#include <map>

#include "notes/NoteCompare.h"

namespace {

using notes::FileState;
using notes::NoteAction;

// The two files are compared with each other first: S + 500 and S + 501 are equal although both
// are far from S. Only then does it matter which side left the stored time, and earlier counts as
// moved just as later does. Two seconds still pass as equal, three do not.
TEST(NoteDecision, ChangedSideWins) {
  const uint32_t S = 1'300'000'000;
  struct Case {
    const char* what;
    // p is the PC file's time and v the device file's; both are judged against the stored time S.
    uint32_t p, v;
    NoteAction expected;
  };
  const Case cases[] = {
      {"both as stored", S, S, NoteAction::Nothing},
      {"2 seconds apart count as equal", S + 2, S, NoteAction::Nothing},
      {"equal to each other though both moved", S + 500, S + 501, NoteAction::Nothing},
      {"edited on the device", S, S + 600, NoteAction::DeviceToPc},
      {"device copy replaced by an older file", S, S - 600, NoteAction::DeviceToPc},
      {"edited on the PC", S + 600, S, NoteAction::PcToDevice},
      {"3 seconds later on the PC", S + 3, S, NoteAction::PcToDevice},
      // The restored PC version goes across rather than being overwritten
      // by the device copy that nobody touched.
      {"PC copy replaced by an older file", S - 600, S, NoteAction::PcToDevice},
      {"edited on both sides", S + 600, S + 900, NoteAction::Conflict},
      {"both replaced by older files", S - 600, S - 900, NoteAction::Conflict},
      {"neither moved past 3 seconds yet they differ", S - 2, S + 2, NoteAction::DeviceToPc},
  };
  // In the last row each side is 2 seconds from S, so neither counts as moved, yet they are 4
  // seconds apart. The device copy wins there.
  for (const Case& c : cases) EXPECT_EQ(notes::DecideAction(c.p, c.v, S), c.expected) << c.what;
}

// Times by note name; a name absent is a missing file.
class FakeTimes : public notes::NoteFileTimes {
 public:
  std::map<std::string, FileState> pc, device;
  // How often each file was asked for, with the side as a prefix so that the two files of one pair
  // are counted apart.
  std::map<std::string, int> asked;
  FileState PcFile(const notes::NoteSyncEntry& e) override { return Look(pc, "pc:" + e.name, e.name); }
  FileState DeviceFile(const notes::NoteSyncEntry& e) override { return Look(device, "dev:" + e.name, e.name); }

 private:
  FileState Look(const std::map<std::string, FileState>& side, const std::string& key, const std::string& name) {
    ++asked[key];
    auto it = side.find(name);
    // The default FileState has to mean a missing file: the comparison test relies on it for
    // "pcgone" and "devgone".
    return it == side.end() ? FileState{} : it->second;
  }
};

notes::NoteSyncEntry Entry(const std::string& name, bool synchronised = true) {
  notes::NoteSyncEntry e;
  e.name = name;
  e.pcFolder = "/p";
  // The same 1000 as at1000 below, so a file with that time counts as unchanged since the last
  // synchronisation.
  e.storedTime = 1000;
  e.syncTime = 1000;
  e.synchronised = synchronised;
  return e;
}

// "pcgone" and "devgone" each lack one file and are dropped, the second although it is not
// synchronised. The other four stay in their order. "edited" has 2000 on the PC against a stored
// 1000 and an unchanged device copy, so it goes to the device.
TEST(NoteComparison, ForgetsPairsWithAFileGoneAndActsOnlyOnSynchronisedOnes) {
  notes::NoteSyncList list;
  for (auto e : {Entry("same"), Entry("pcgone"), Entry("edited"), Entry("devgone", false), Entry("off", false),
                 Entry("unreadable")}) {
    list.AddOrReplace(e);
  }
  FakeTimes t;
  const FileState at1000{FileState::Present, 1000}, at2000{FileState::Present, 2000};
  t.pc = {{"same", at1000}, {"edited", at2000}, {"devgone", at1000}, {"off", at2000}, {"unreadable", at2000}};
  t.device = {{"same", at1000}, {"pcgone", at1000}, {"edited", at1000}, {"off", at1000},
              {"unreadable", {FileState::Unknown, 0}}};
  // True because at least one pair, "edited", has something to copy.
  EXPECT_TRUE(notes::CompareEntries(list, t));
  // Fatal, because the checks below index up to entry 3.
  ASSERT_EQ(list.Size(), 4u);
  EXPECT_EQ(list[0].name, "same");
  EXPECT_EQ(list[0].action, NoteAction::Nothing);
  EXPECT_EQ(list[1].name, "edited");
  EXPECT_EQ(list[1].action, NoteAction::PcToDevice);
  // The comparison also stores the times it read in the entry, where the conflict question later
  // takes them from.
  EXPECT_EQ(list[1].pcTime, 2000u);
  EXPECT_EQ(list[1].deviceTime, 1000u);
  // Not synchronised: never copied, though it differs.
  EXPECT_EQ(list[2].name, "off");
  EXPECT_EQ(list[2].action, NoteAction::Nothing);
  // A card folder that cannot be read forgets nothing and copies nothing.
  EXPECT_EQ(list[3].name, "unreadable");
  EXPECT_EQ(list[3].action, NoteAction::Nothing);
  // Each file is asked for once.
  for (const auto& [key, n] : t.asked) EXPECT_EQ(n, 1) << key;
}

// The times are 1 second apart, within the 2 that count as equal. The result is false, but the
// pair stays in the list for the next comparison.
TEST(NoteComparison, NothingToDoIsFalse) {
  notes::NoteSyncList list;
  list.AddOrReplace(Entry("same"));
  FakeTimes t;
  t.pc = {{"same", {FileState::Present, 1001}}};
  t.device = {{"same", {FileState::Present, 1000}}};
  EXPECT_FALSE(notes::CompareEntries(list, t));
  EXPECT_EQ(list.Size(), 1u);
}

}  // namespace
