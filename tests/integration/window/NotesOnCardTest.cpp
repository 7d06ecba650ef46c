// Notes kept alike on a simulated card and the PC: the identifier file, the
// pairs recorded by a send and by retrieval, synchronisation both ways and
// with conflicts, the deletion list, the marking commands and the
// Synchronized box.
#include "WindowOnCard.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <fstream>

#include "notes/NoteFiles.h"
#include "notes/DeletionList.h"
#include "platform/ProfileFile.h"
#include "resources/ids.h"

using core::PromptResult;
using notes::ConflictChoice;
using testing_support::TempDir;

namespace window_test {
namespace {

namespace fs = std::filesystem;

// Note dialogs answered by the test.
class ScriptedNoteDialogs : public notes::NoteDialogs, public app::DeviceDialogs {
 public:
  // Returned by ConfirmSynchronization. The chosen entries are filled in either way, so false
  // leaves it to the window to disregard them.
  bool confirmOk = true;
  // These are positions in the list as shown, not entry numbers: {1} chooses lines[1].entry. As
  // empty stands for all, choosing no line at all cannot be scripted here.
  std::vector<size_t> onlyLines;  // empty: keep every line
  // One element per showing of the list, so its size also tells how often the user was asked.
  std::vector<std::vector<std::string>> confirmations;
  // Answers are used up from the front, one per question.
  std::deque<ConflictChoice> conflicts;
  std::vector<std::string> conflictNames;
  bool folderOk = true;
  std::string folder;
  std::vector<std::string> prompts;
  app::FileProperties shown;
  // Without a value EditProperties ends as if cancelled; with one, the box is set to it and the
  // dialog is accepted.
  std::optional<bool> synchronizedInDialog;
  // Runs after the list is built and before the choice is handed back, so a test can change a file
  // between the two.
  std::function<void()> whileConfirming;

  bool ConfirmSynchronization(const std::vector<notes::ConfirmLine>& lines, std::vector<size_t>& chosen) override {
    std::vector<std::string> texts;
    for (const auto& l : lines) texts.push_back(l.text);
    confirmations.push_back(texts);
    if (whileConfirming) whileConfirming();
    // The result must come from the script alone, whatever the caller's vector held before.
    chosen.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
      if (onlyLines.empty() || std::find(onlyLines.begin(), onlyLines.end(), i) != onlyLines.end())
        chosen.push_back(lines[i].entry);
    }
    return confirmOk;
  }
  ConflictChoice AskConflict(const notes::ConflictQuestion& q) override {
    conflictNames.push_back(q.nameLine);
    // A question with no answer scripted gets Cancel, since front() on an empty deque is
    // undefined.
    if (conflicts.empty()) return ConflictChoice::Cancel;
    ConflictChoice c = conflicts.front();
    conflicts.pop_front();
    return c;
  }
  bool ChoosePcFolder(const std::string& prompt, std::string& chosen) override {
    prompts.push_back(prompt);
    chosen = folder;
    return folderOk;
  }
  bool EditProperties(app::FileProperties& values) override {
    // Copied before the early return and before the box is changed, so tests see what the window
    // passed in, even when the dialog is cancelled.
    shown = values;
    if (!synchronizedInDialog) return false;
    values.synchronized = *synchronizedInDialog;
    return true;
  }
  bool AskNewFolderName(std::string&) override { return false; }
  app::DisconnectNoticeEnd ShowDisconnectNotice(const std::string&, const std::string&) override {
    return app::DisconnectNoticeEnd::Escape;
  }
  void CloseDisconnectNotice() override {}
};

// The time that both copies of a pair start from. The tests make one side count as changed by
// giving it a later time, such as kStored + 600.
constexpr uint32_t kStored = 1'300'000'000;

// Fixture that takes the window through the steps of a connection, with one scripted object
// answering both kinds of dialog. Pair and Edit then stage the state of the two sides: Pair makes
// them agree with the record, and Edit moves one side away from it.
class NotesOnCardTest : public WindowOnCard {
 protected:
  void SetUp() override {
    WindowOnCard::SetUp();
    window.SetNoteDialogs(&dialogs);
    window.SetDialogs(&dialogs);
    dialogs.folder = temp / "pc";
    fs::create_directories(temp / "pc");
    // The order matters: the identifier file lies in the notes folder, and OpenNoteSync reports an
    // error if it finds no identifier. Tests that reconnect repeat the same three steps.
    window.PrepareNotesFolder();
    window.EnsureSyncId();
    window.OpenNoteSync();
    // The tests compare the complete list of messages, so one left over from the connection would
    // spoil them.
    ASSERT_TRUE(prompter.Texts().empty()) << ::testing::PrintToString(prompter.Texts());
  }

  // A note on both sides with the stored time, recorded as a pair.
  void Pair(const std::string& name, const std::string& pcText, const std::string& deviceText,
            const std::string& sub = "") {
    std::string pc = temp.Write("pc/" + name, pcText);
    // With sub "Work" the device copy is card/NOTES/Work/<name>; the PC copy lies directly in pc
    // whatever sub is.
    std::string dev = temp.Write("card/NOTES/" + (sub.empty() ? "" : sub + "/") + name, deviceText);
    // Set after writing, because writing gives a file the current time.
    ASSERT_TRUE(notes::SetPcFileTime(pc, kStored));
    ASSERT_TRUE(notes::SetPcFileTime(dev, kStored));
    notes::NoteSyncEntry e;
    e.name = name;
    e.pcFolder = temp / "pc";
    e.subfolder = sub;
    // Equal to the time of both files, so neither side counts as changed until Edit is called.
    e.storedTime = kStored;
    e.syncTime = kStored;
    window.NoteSync().AddOrReplace(e);
  }
  void Edit(const std::string& path, const std::string& text, uint32_t time) {
    // The temporary stream is closed at the end of this statement. Were it still open, its
    // buffered text could be written after the time is set and change it again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    ASSERT_TRUE(notes::SetPcFileTime(path, time));
  }
  std::string Pc(const std::string& name) const { return temp / ("pc/" + name); }
  std::string Dev(const std::string& name) const { return OnCard("NOTES/" + name); }
  void OpenNotesFolder() {
    ASSERT_TRUE(window.ChangeDeviceFolder("\\NOTES"));
    window.RefreshDeviceList();
  }

  ScriptedNoteDialogs dialogs;
};

TEST_F(NotesOnCardTest, TheIdentifierFileHoldsAGuidAndIsLocked) {
  std::string id = TempDir::Read(Dev("notesync._bb"));
  EXPECT_EQ(window.NoteSync().SyncId(), id);
  // 32 hexadecimal digits and 4 hyphens make 36 characters, and the two braces make 38.
  ASSERT_EQ(id.size(), 38u);
  EXPECT_EQ(id.front(), '{');
  int32_t locked = 0;
  ASSERT_TRUE(window.Device().IsLocked("\\NOTES\\notesync._bb", locked));
  EXPECT_EQ(locked, 1);
  // Kept as it is at the next connection.
  window.EnsureSyncId();
  EXPECT_EQ(TempDir::Read(Dev("notesync._bb")), id);
}

// Each case spoils a good identifier, checks that opening reports it and that saving leaves no
// store file, then puts a new identifier in place for the next case.
TEST_F(NotesOnCardTest, AnIdentifierThatCannotBeReadLoadsNothingAndSavesNothing) {
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const std::string path = Dev("notesync._bb");
  const Case cases[] = {
      {"missing", [&] { fs::remove(path); }},
      {"not a GUID", [&] { std::ofstream(path, std::ios::trunc) << "[Settings]\nx=1\n"; }},
      {"a folder", [&] { fs::remove(path); fs::create_directory(path); }},
  };
  for (const Case& c : cases) {
    c.spoil();
    prompter.Clear();
    window.OpenNoteSync();
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Error loading note synchronization GUID."}) << c.what;
    EXPECT_EQ(window.NoteSync().SyncId(), "") << c.what;
    Pair("a.txt", "x", "x");
    // Saving succeeds although a pair is held and no store is written: pairs are stored under the
    // device's identifier, and here it is empty.
    EXPECT_TRUE(window.SaveNoteSync()) << c.what;
    EXPECT_FALSE(fs::exists(window.NoteStorePath())) << c.what;
    // remove_all, because the last case leaves a folder under this name. The path has to be free
    // for EnsureSyncId, which keeps an identifier that is already there.
    fs::remove_all(path);
    window.EnsureSyncId();  // a new device without an identifier gets one
    EXPECT_TRUE(notes::IsSyncIdText(TempDir::Read(path))) << c.what;
  }
}

TEST_F(NotesOnCardTest, ANoteSentIntoNotesIsRecordedWithItsTime) {
  // With SyncNotes at 0 the pair is still recorded, but with its flag off, as checked below.
  window.Settings().SyncNotes = 0;
  std::string note = PcFile("plan.txt", "my plan\n");
  ASSERT_TRUE(notes::SetPcFileTime(note, kStored));
  ASSERT_TRUE(window.SendFileList({note}, "\\NOTES\\Work"));
  ASSERT_EQ(window.NoteSync().Size(), 1u);
  const notes::NoteSyncEntry& e = window.NoteSync()[0];
  EXPECT_EQ(e.name, "plan.txt");
  EXPECT_EQ(e.pcFolder, temp / "pc");
  // Relative to the notes folder: "\\NOTES\\Work" is recorded as "Work", and a note directly in
  // NOTES has an empty subfolder.
  EXPECT_EQ(e.subfolder, "Work");
  EXPECT_EQ(e.storedTime, kStored);
  EXPECT_FALSE(e.synchronised);
  EXPECT_EQ(notes::PcFileTime(Dev("Work/plan.txt")), kStored);
  // A file sent elsewhere is no note.
  ASSERT_TRUE(window.SendFileList({PcFile("other.txt")}, "\\Books"));
  EXPECT_EQ(window.NoteSync().Size(), 1u);
}

TEST_F(NotesOnCardTest, ANoteSentEditedOnTheCardComesBackAfterTheNextConnection) {
  std::string note = PcFile("diary.txt", "Monday\r\n");
  ASSERT_TRUE(notes::SetPcFileTime(note, kStored));
  ASSERT_TRUE(window.SendFileList({note}, "\\NOTES"));
  // The device leaves: the pairs go to the store.
  ASSERT_TRUE(window.SaveNoteSync());
  // One day (86400 seconds) past the recorded time, while the PC copy keeps kStored, so just the
  // device side has changed.
  Edit(Dev("diary.txt"), "Monday\r\nTuesday\r\n", kStored + 86400);
  // It comes back: the connection steps, then the synchronisation.
  window.PrepareNotesFolder();
  // Must leave the existing identifier alone: the pairs were saved under it, and a new one would
  // find none of them.
  window.EnsureSyncId();
  window.OpenNoteSync();
  ASSERT_EQ(window.NoteSync().Size(), 1u);
  EXPECT_EQ(window.SynchronizeNotes(), 1);
  EXPECT_EQ(TempDir::Read(note), "Monday\r\nTuesday\r\n");
  EXPECT_EQ(notes::PcFileTime(note), kStored + 86400);
  // The record moves on to the time of the copied version; otherwise both sides would look changed
  // at the next synchronisation.
  EXPECT_EQ(window.NoteSync()[0].storedTime, kStored + 86400);
  EXPECT_TRUE(prompter.Texts().empty()) << ::testing::PrintToString(prompter.Texts());
}

// Four pairs, one for each outcome: changed on the device, changed on the PC, unchanged, and
// deleted on the device. Just the first two are offered for confirmation.
TEST_F(NotesOnCardTest, AChangeOnOneSideGoesToTheOther) {
  Pair("dev.txt", "old", "old");
  Pair("pc.txt", "old", "old", "Work");
  Pair("same.txt", "same", "same");
  Pair("gone.txt", "x", "x");
  Edit(Dev("dev.txt"), "edited on the Quillet", kStored + 600);
  Edit(Pc("pc.txt"), "edited on the PC", kStored + 900);
  fs::remove(Dev("gone.txt"));

  // The result is not a count of notes: two are copied here, and the later call with nothing to
  // copy gives 1 as well.
  EXPECT_EQ(window.SynchronizeNotes(), 1);
  ASSERT_EQ(dialogs.confirmations.size(), 1u);
  // "to" marks a copy from the device to the PC folder and "from" the other direction. A note in a
  // subfolder is named with it.
  EXPECT_EQ(dialogs.confirmations[0], (std::vector<std::string>{"dev.txt to " + temp / "pc",
                                                                "Work\\pc.txt from " + temp / "pc"}));
  EXPECT_EQ(TempDir::Read(Pc("dev.txt")), "edited on the Quillet");
  EXPECT_EQ(notes::PcFileTime(Pc("dev.txt")), kStored + 600);
  EXPECT_EQ(TempDir::Read(Dev("Work/pc.txt")), "edited on the PC");
  EXPECT_EQ(notes::PcFileTime(Dev("Work/pc.txt")), kStored + 900);
  // The pair whose device copy went is forgotten; its PC copy stays.
  EXPECT_EQ(window.NoteSync().Size(), 3u);
  EXPECT_TRUE(fs::exists(Pc("gone.txt")));
  EXPECT_EQ(progress.log.captions.front(), "Synchronizing Notes");
  // Both sides agree now: nothing more to do, nothing asked.
  EXPECT_EQ(window.SynchronizeNotes(), 1);
  EXPECT_EQ(dialogs.confirmations.size(), 1u);
}

TEST_F(NotesOnCardTest, AConflictKeepsTheVersionNotChosenBesideIt) {
  struct Case {
    ConflictChoice choice;
    // What plan.txt holds on each side afterwards. Equal texts mean that the chosen version was
    // copied over.
    std::string pcText, deviceText;
    std::vector<std::string> pcFiles;  // besides plan.txt
    bool pairKept;
  };
  const Case cases[] = {
      {ConflictChoice::UseDevice, "device words", "device words", {"plan (PC copy).txt"}, true},
      {ConflictChoice::UsePc, "pc words", "pc words", {"plan (Quillet copy).txt"}, true},
      {ConflictChoice::StopSynchronizing, "pc words", "device words", {}, false},
      {ConflictChoice::Skip, "pc words", "device words", {}, true},
      {ConflictChoice::Cancel, "pc words", "device words", {}, true},
  };
  for (const Case& c : cases) {
    // A kept copy from the case before would otherwise turn up among this case's files.
    fs::remove_all(temp / "pc");
    fs::create_directories(temp / "pc");
    window.NoteSync().Clear();
    Pair("plan.txt", "old", "old");
    Edit(Pc("plan.txt"), "pc words", kStored + 300);
    // The device copy is the newer one by 300 seconds in each case, yet UsePc still puts the PC
    // text on both sides: the answer decides, not the time.
    Edit(Dev("plan.txt"), "device words", kStored + 600);
    dialogs.conflicts = {c.choice};
    dialogs.conflictNames.clear();
    window.SynchronizeNotes();
    EXPECT_EQ(dialogs.conflictNames, std::vector<std::string>{"Note name: plan.txt"});
    EXPECT_EQ(TempDir::Read(Pc("plan.txt")), c.pcText) << static_cast<int>(c.choice);
    EXPECT_EQ(TempDir::Read(Dev("plan.txt")), c.deviceText) << static_cast<int>(c.choice);
    std::vector<std::string> others;
    for (const auto& f : fs::directory_iterator(temp / "pc"))
      if (f.path().filename() != "plan.txt") others.push_back(f.path().filename());
    // No case expects more than one extra file, so the unspecified order of directory_iterator
    // does not matter.
    EXPECT_EQ(others, c.pcFiles) << static_cast<int>(c.choice);
    if (!c.pcFiles.empty()) {
      // The version not chosen is whole in the kept copy.
      std::string lost = c.choice == ConflictChoice::UseDevice ? "pc words" : "device words";
      EXPECT_EQ(TempDir::Read(Pc(c.pcFiles[0])), lost);
    }
    EXPECT_EQ(window.NoteSync().Size(), c.pairKept ? 1u : 0u) << static_cast<int>(c.choice);
    // The user is told where the version not chosen went.
    std::vector<std::string> kept;
    // Other messages may be among the texts. rfind with position 0 matches only at the start, so
    // it works as a prefix test.
    for (const std::string& text : prompter.Texts())
      if (text.rfind("Kept the other version", 0) == 0) kept.push_back(text);
    const std::vector<std::string> expected =
        c.pcFiles.empty() ? std::vector<std::string>{}
                          : std::vector<std::string>{"Kept the other version as '" + Pc(c.pcFiles[0]) + "'."};
    EXPECT_EQ(kept, expected) << static_cast<int>(c.choice);
    prompter.Clear();
  }
}

TEST_F(NotesOnCardTest, TheProgramsOwnFileIsNotShownInNotes) {
  // Without this check the test would also pass if the file were simply not there to be hidden.
  ASSERT_TRUE(fs::exists(Dev("notesync._bb")));
  std::ofstream(Dev("memo.txt")) << "m";
  ASSERT_TRUE(window.ChangeDeviceFolder("\\NOTES"));
  window.RefreshDeviceList();
  std::vector<std::string> lines;
  for (const auto& item : view.items) lines.push_back(item.text);
  EXPECT_EQ(lines, std::vector<std::string>{"memo.txt"});
  ASSERT_TRUE(window.ChangeDeviceFolder("\\"));
  // The same name in the root of the card is an ordinary file and has to stay visible.
  std::ofstream(card + "/notesync._bb") << "not ours";
  window.RefreshDeviceList();
  lines.clear();
  for (const auto& item : view.items) lines.push_back(item.text);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "notesync._bb"), lines.end()) << "only the one in NOTES is hidden";
}

// Stopping a.txt drops its pair during the run, which moves the pairs behind it: b.txt from
// position 1 to 0, c.txt from 2 to 1. The copies agreed on before must still reach the right
// notes.
TEST_F(NotesOnCardTest, StoppingOneConflictLeavesTheLaterNotesAsShown) {
  Pair("a.txt", "old", "old");
  Pair("b.txt", "old", "old");
  Pair("c.txt", "old", "old");
  for (const char* n : {"a.txt", "b.txt"}) {
    Edit(Pc(n), std::string("pc ") + n, kStored + 300);
    Edit(Dev(n), std::string("dev ") + n, kStored + 600);
  }
  Edit(Dev("c.txt"), "dev c", kStored + 600);
  // Used in the order of the pairs: a.txt takes the first answer, b.txt the second. c.txt changed
  // on the device alone and asks nothing.
  dialogs.conflicts = {ConflictChoice::StopSynchronizing, ConflictChoice::UsePc};
  window.SynchronizeNotes();
  EXPECT_EQ(TempDir::Read(Dev("b.txt")), "pc b.txt");
  EXPECT_EQ(TempDir::Read(Pc("c.txt")), "dev c");
  ASSERT_EQ(window.NoteSync().Size(), 2u);
  EXPECT_EQ(window.NoteSync().Find("a.txt", ""), -1);
}

TEST_F(NotesOnCardTest, APcNoteChangedWhileTheListIsShownIsNotOverwritten) {
  Pair("plan.txt", "old", "old");
  Edit(Dev("plan.txt"), "device", kStored + 600);
  // The PC copy was unchanged when the list was built, so the note is offered as a plain copy to
  // the PC; this edit comes before the copying starts.
  dialogs.whileConfirming = [&] { Edit(Pc("plan.txt"), "typed meanwhile", kStored + 900); };
  EXPECT_EQ(window.SynchronizeNotes(), 0);
  EXPECT_EQ(TempDir::Read(Pc("plan.txt")), "typed meanwhile");
  ASSERT_EQ(window.NoteSync().Size(), 1u);
  // The record must stay at kStored. Both copies, at +600 and +900, then still count as changed,
  // which makes the next run a conflict and not a silent copy.
  EXPECT_EQ(window.NoteSync()[0].storedTime, kStored);
  // The next synchronisation sees both changes and asks.
  dialogs.whileConfirming = nullptr;
  // No answer is scripted, so the conflict ends with Cancel; what counts is that the question was
  // asked.
  window.SynchronizeNotes();
  EXPECT_EQ(dialogs.conflictNames, std::vector<std::string>{"Note name: plan.txt"});
}

TEST_F(NotesOnCardTest, TheStoreKeepsThePairsAcrossConnections) {
  Pair("a.txt", "x", "x");
  // Switched off because pairs made by Pair count as synchronised: a flag lost in the store would
  // then show after reloading.
  window.NoteSync().SetSynchronised(0, false);
  const std::string id = window.NoteSync().SyncId();
  ASSERT_TRUE(window.SaveNoteSync());
  // Saving also empties the list in memory. The second save therefore has no pairs to write, and
  // it must not wipe those already stored.
  EXPECT_TRUE(window.NoteSync().Empty());
  // A second save (the program ending after the device left) changes nothing.
  ASSERT_TRUE(window.SaveNoteSync());
  platform::ProfileFile store(window.NoteStorePath());
  // The store has a section named after the device's identifier, with one key per pair.
  ASSERT_EQ(store.Keys(id).size(), 1u);
  window.OpenNoteSync();
  ASSERT_EQ(window.NoteSync().Size(), 1u);
  EXPECT_FALSE(window.NoteSync()[0].synchronised);
}

TEST_F(NotesOnCardTest, TheDeletionListRemovesWhatItNamesOnTheCardOnly) {
  temp.Write("card/Books/old.txt", "x");
  temp.Write("card/Books/locked.txt", "x");
  fs::create_directories(OnCard("Empty"));
  ASSERT_TRUE(window.Device().LockFile("\\Books\\locked.txt", 1));
  // Lies beside the card's folder, exactly where "\\..\\outside.txt" would lead if the list could
  // climb out of the card.
  std::string outside = temp.Write("outside.txt", "keep");
  std::string list = window.UserDataFolder() + "/DelList.txt";
  std::ofstream(list) << "\\Books\\old.txt\r\n\\Books\\locked.txt\r\n\\Books\\missing.txt\r\n\\Empty\r\n"
                      << "\\..\\outside.txt\r\n..\\..\\outside.txt\r\n\\\r\n";
  // True means that a list was processed, not that each line was carried out: the locked file, the
  // missing one and the paths leading outside are passed over.
  EXPECT_TRUE(window.ProcessDeletionList());
  EXPECT_FALSE(CardHas("Books/old.txt"));
  EXPECT_TRUE(CardHas("Books/locked.txt"));
  EXPECT_FALSE(CardHas("Empty"));
  EXPECT_TRUE(fs::exists(outside));
  // The list's last line names the root itself; the notes folder still being there shows that it
  // did not empty the card.
  EXPECT_TRUE(CardHas("NOTES"));
  // The list is used up by one run, so its deletions are not repeated at the next connection.
  EXPECT_FALSE(fs::exists(list));
  // No list: nothing read.
  EXPECT_FALSE(window.ProcessDeletionList());
}

TEST_F(NotesOnCardTest, RetrievingThreeNotesAsksBeforeReplacingOne) {
  for (const char* n : {"a.txt", "b.txt", "c.txt"}) temp.Write(std::string("card/NOTES/") + n, std::string("device ") + n);
  // A read-only source, to show that the attribute is not carried over to the PC copy.
  fs::permissions(Dev("c.txt"), fs::perms::owner_read);
  temp.Write("pc/b.txt", "mine");
  OpenNotesFolder();
  Select({"a.txt", "b.txt", "c.txt", "Work <folder>"});
  EXPECT_TRUE(window.IsCommandEnabled(res::ID_RETRIEVE));
  // One answer is enough: just b.txt already exists on the PC, so a.txt and c.txt are saved
  // without a question.
  prompter.Answer(core::PromptResult::No);
  window.OnCommand(res::ID_RETRIEVE);
  EXPECT_EQ(dialogs.prompts, std::vector<std::string>{"Select the folder where the files will be saved."});
  ASSERT_EQ(prompter.Texts().size(), 1u);
  EXPECT_EQ(prompter.Texts()[0], "The file '" + Pc("b.txt") + "' already exists.\n\nDo you wish to replace it?");
  EXPECT_EQ(prompter.Messages()[0].options.caption, "Confirm File Replace");
  EXPECT_EQ(TempDir::Read(Pc("a.txt")), "device a.txt");
  EXPECT_EQ(TempDir::Read(Pc("b.txt")), "mine");
  EXPECT_EQ(TempDir::Read(Pc("c.txt")), "device c.txt");
  EXPECT_EQ(access(Pc("c.txt").c_str(), W_OK), 0);  // read-only on the card, writable here
  // The pairs are a.txt and c.txt. The refused b.txt gets none, as the two versions have nothing
  // in common, and the selected folder adds none either.
  EXPECT_EQ(window.NoteSync().Size(), 2u);
  EXPECT_EQ(window.NoteSync().Find("b.txt", ""), -1);
  // The PC copy takes over the device's time, so the new pair starts with both sides in agreement.
  EXPECT_EQ(notes::PcFileTime(Pc("a.txt")), notes::PcFileTime(Dev("a.txt")));
  EXPECT_EQ(progress.log.captions.front(), "Retrieving...");

  // Yes replaces it and records the pair.
  prompter.Clear();
  Select({"b.txt"});
  prompter.Answer(core::PromptResult::Yes);
  window.OnCommand(res::ID_RETRIEVE);
  EXPECT_EQ(dialogs.prompts.back(), "Select the folder where the file will be saved.");
  EXPECT_EQ(TempDir::Read(Pc("b.txt")), "device b.txt");
  EXPECT_NE(window.NoteSync().Find("b.txt", ""), -1);
}

TEST_F(NotesOnCardTest, TheNoteCommandsActOnlyOnFilesInNotes) {
  temp.Write("card/NOTES/a.txt", "a");
  temp.Write("card/Books/b.txt", "b");
  fs::create_directories(OnCard("NOTES/Work"));
  OpenNotesFolder();
  const int ids[] = {res::ID_RETRIEVE, res::ID_MARK_SYNCHRONIZED, res::ID_MARK_NOT_SYNCHRONIZED};
  Select({"Work <folder>"});
  for (int id : ids) EXPECT_FALSE(window.IsCommandEnabled(id)) << id;
  Select({"a.txt"});
  for (int id : ids) EXPECT_TRUE(window.IsCommandEnabled(id)) << id;
  ASSERT_TRUE(window.ChangeDeviceFolder("\\Books"));
  window.RefreshDeviceList();
  Select({"b.txt"});
  // b.txt is a file just as a.txt is; the folder it lies in is what disables the commands.
  for (int id : ids) EXPECT_FALSE(window.IsCommandEnabled(id)) << id;
}

TEST_F(NotesOnCardTest, MarkingSetsTheFlagAndRetrievesOnlyNotesWithoutAPair) {
  // Makes the pair recorded by the first retrieval start with its flag off, so that marking has
  // something to switch on.
  window.Settings().SyncNotes = 0;
  temp.Write("card/NOTES/a.txt", "a");
  temp.Write("card/NOTES/b.txt", "b");
  OpenNotesFolder();
  Select({"a.txt"});
  window.OnCommand(res::ID_RETRIEVE);
  ASSERT_EQ(window.NoteSync().Size(), 1u);
  EXPECT_FALSE(window.NoteSync()[0].synchronised);
  dialogs.prompts.clear();

  // Not synchronised: nothing retrieved, no folder asked.
  Select({"a.txt", "b.txt"});
  // The selection includes b.txt, which has no pair; clearing the flag must not fetch it.
  window.OnCommand(res::ID_MARK_NOT_SYNCHRONIZED);
  EXPECT_TRUE(dialogs.prompts.empty());
  EXPECT_FALSE(fs::exists(Pc("b.txt")));

  // Synchronised: a.txt only gets its flag; b.txt is retrieved once a folder is chosen.
  fs::remove(Pc("a.txt"));
  // The PC copy of a.txt was removed just before, so a needless retrieval would show by bringing
  // it back.
  window.OnCommand(res::ID_MARK_SYNCHRONIZED);
  EXPECT_EQ(dialogs.prompts, std::vector<std::string>{"Select the folder where new files will be saved."});
  EXPECT_FALSE(fs::exists(Pc("a.txt")));
  EXPECT_EQ(TempDir::Read(Pc("b.txt")), "b");
  ASSERT_EQ(window.NoteSync().Size(), 2u);
  EXPECT_TRUE(window.NoteSync()[0].synchronised);
  // The pair made by this command has its flag on although SyncNotes is 0: the command outweighs
  // the setting.
  EXPECT_TRUE(window.NoteSync()[1].synchronised);

  // All have pairs now: no dialog at all.
  dialogs.prompts.clear();
  window.OnCommand(res::ID_MARK_SYNCHRONIZED);
  EXPECT_TRUE(dialogs.prompts.empty());
}

TEST_F(NotesOnCardTest, TheSynchronizedBoxFollowsThePair) {
  Pair("a.txt", "a", "a");
  temp.Write("card/NOTES/lone.txt", "x");
  OpenNotesFolder();
  Select({"lone.txt"});
  // synchronizedInDialog has no value yet, so the dialog is cancelled; the values it was given are
  // still kept in shown.
  window.ShowProperties();
  EXPECT_FALSE(dialogs.shown.synchronizedEnabled);
  EXPECT_FALSE(dialogs.shown.synchronized);

  Select({"a.txt"});
  // The dialog is now accepted with the box cleared. shown still has it ticked, as it was copied
  // earlier, while the pair's own flag ends up off.
  dialogs.synchronizedInDialog = false;
  window.ShowProperties();
  EXPECT_TRUE(dialogs.shown.synchronizedEnabled);
  EXPECT_TRUE(dialogs.shown.synchronized);
  EXPECT_FALSE(window.NoteSync()[0].synchronised);
}

}  // namespace
}  // namespace window_test
