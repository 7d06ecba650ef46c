// Notes kept alike on the device and the PC, the deletion list, and
// retrieving device files to the PC. Notes and the identifier file are
// written to the card through the device library only; they are read through
// the file system below the card's root. Copies to the PC are written whole
// under a temporary name and then renamed.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "app/NotesController.h"
#include "core/DevicePaths.h"
#include "notes/DeletionList.h"
#include "notes/NoteCompare.h"
#include "notes/NoteFiles.h"
#include "platform/Folders.h"
#include "platform/Guid.h"
#include "platform/ProfileFile.h"
#include "platform/TextPath.h"

namespace app {
namespace {

using notes::kSyncIdName;

uint32_t Now() { return static_cast<uint32_t>(time(nullptr)); }

// "/home/notes/a.txt" gives "/home/notes" and "/a.txt" gives "/". A bare name gives an empty text,
// which RecordNoteCopy refuses as a folder.
std::string PcFolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Reads at most `limit` bytes of a regular file, never following a link.
bool ReadSmallFile(const std::string& path, size_t limit, std::string& text) {
  // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return false;
  text.assign(limit, '\0');
  size_t got = 0;
  // One read may return fewer bytes than asked for, so the loop goes on until the limit or the end
  // of the file. An empty file succeeds with an empty text, and a longer one is cut at the limit.
  while (got < limit) {
    ssize_t n = read(fd, text.data() + got, limit - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // SIZE_MAX marks a read error, so that the descriptor is still closed below before the
      // function returns false.
      if (n < 0) got = SIZE_MAX;
      break;
    }
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got == SIZE_MAX) return false;
  text.resize(got);
  return true;
}

}  // namespace

// A failure is shown to the user but not returned, so the caller goes on either way.
void NotesController::PrepareNotesFolder() {
  std::string folder = notes::NotesFolderOf(links_.deviceRoot);
  int32_t kind = 0;
  if (context_.device.Exists(folder, kind)) return;
  if (!context_.device.MakeFolder(folder)) context_.services.ShowMessage("Error creating the Notes folder.");
}

// Puts the identifier on the card that OpenNoteSync later reads back. An identifier file already
// there is left alone: its text selects the stored pairs, and a new one would cut the card off
// from them.
void NotesController::EnsureSyncId() {
  const std::string idPath = core::JoinPath(notes::NotesFolderOf(links_.deviceRoot), kSyncIdName);
  int32_t kind = 0;
  if (context_.device.Exists(idPath, kind) && kind == DV_KIND_FILE) return;
  platform::Guid guid = platform::NewGuid();
  // A Guid equal to the value-initialised one is taken as a failed generation; nothing is written
  // to the card then.
  if (guid == platform::Guid{}) {
    context_.services.ShowMessage("Com call failed creating note synchronization GUID.");
    return;
  }
  const std::string text = core::ProgramUtilities::GuidToText(guid);
  // The text goes to the card as a note (kept byte for byte) from a private
  // temporary file.
  std::string temp = context_.utilities.GetTempFolder() + "/notesync-XXXXXX";
  // mkostemp replaces the XXXXXX in place, so it needs a writable buffer ending in a null; the
  // real name is copied back to `temp` afterwards for the send and the unlink.
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return;
  temp.assign(name.data());
  bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close stands first in the expression so that it runs even after a failed write. Its own error
  // counts too, since some write errors only show up at close.
  written = close(fd) == 0 && written;
  if (!written) {
    unlink(temp.c_str());
    context_.services.ShowMessage("Error creating note synchronization GUID.");
    return;
  }
  send::SendOptions options;
  links_.buildSendOptions(options, temp);
  if (context_.device.SendFile(temp, idPath, nullptr, options.record, 1)) {
    // Read-only through the library's lock; the card's file system has no
    // hidden or system mark.
    context_.device.LockFile(idPath, 1);
    std::vector<std::string> unconfirmed;
    bool complete = false;
    context_.device.ConfirmBatch(false, unconfirmed, complete);
  }
  unlink(temp.c_str());
}

// The list and its identifier are emptied first, so each failure below leaves no pairs instead of
// those of a card opened earlier.
void NotesController::OpenNoteSync() {
  noteSync_.Clear();
  noteSync_.SetSyncId({});
  const std::string idPath = core::JoinPath(notes::NotesFolderOf(links_.deviceRoot), kSyncIdName);
  std::string native = notes::NativePathOfDeviceFile(links_.deviceRoot, idPath);
  std::string text;
  // Anything but a GUID would name a wrong section, or break the store.
  if (native.empty() || !ReadSmallFile(native, notes::kSyncIdLength, text) || !notes::IsSyncIdText(text)) {
    context_.services.ShowMessage("Error loading note synchronization GUID.");
    return;
  }
  noteSync_.SetSyncId(text);
  platform::ProfileFile store(NoteStorePath());
  noteSync_.Load(store, text);
}

// On failure the identifier stays set, so a later call can try the same save again.
bool NotesController::SaveNoteSync() {
  platform::ProfileFile store(NoteStorePath());
  if (!noteSync_.Save(store)) return false;
  // The pairs are stored: the identifier goes with them, so a later save (at
  // the end of the program) cannot replace them by an empty list.
  noteSync_.SetSyncId({});
  return true;
}

// The direction decides which of the two paths is the PC side. The source's time is put on the
// destination first, and the names are checked after that, so a false result can come with the
// time already changed.
bool NotesController::RecordNoteCopy(const std::string& source, const std::string& destination,
                                     NoteDirection direction, bool synchronised) {
  const bool toDevice = direction == NoteDirection::PcToDevice;
  const std::string& pcPath = toDevice ? source : destination;
  const std::string& devicePath = toDevice ? destination : source;
  uint32_t time = 0;
  if (toDevice) {
    auto t = notes::PcFileTime(source);
    if (!t) return false;
    time = *t;
    if (!context_.device.SetModifiedTime(destination, time)) return false;
  } else {
    // A device time of 0 is treated as unknown and is not carried over to the PC file.
    if (!context_.device.GetModifiedTime(source, time) || time == 0) return false;
    if (!notes::SetPcFileTime(destination, time)) return false;
  }
  auto subfolder = notes::SubfolderOf(links_.deviceRoot, devicePath);
  notes::NoteSyncEntry entry;
  entry.name = platform::NativeNamePart(pcPath);
  entry.pcFolder = PcFolderOf(pcPath);
  // A pair is one name on both sides, and it must be storable as it is.
  if (!subfolder || !platform::EqualsNoCase(entry.name, notes::DeviceNameOf(devicePath)) ||
      !notes::IsSafeDeviceName(entry.name) || entry.pcFolder.empty() ||
      entry.pcFolder.find_first_of("\r\n") != std::string::npos) {
    return false;
  }
  entry.subfolder = *subfolder;
  // One time serves for both sides, because the destination has just been given the source's.
  entry.storedTime = time;
  entry.syncTime = Now();
  entry.synchronised = synchronised;
  noteSync_.AddOrReplace(entry);
  return true;
}

// Compares the first six characters, backslash included and case ignored: "\Notes\Work" passes,
// while "\NOTE" is too short.
bool NotesController::IsInNotesFolder() const {
  const std::string& folder = links_.currentDeviceFolder;
  return folder.size() >= 6 && platform::EqualsNoCase(folder.substr(0, 6), "\\NOTES");
}

// A name that starts with a backslash is taken from the card's root, another one from the folder
// shown in the device list. With "\Music" shown, "a.txt" is looked for in that folder and "\a.txt"
// at the root.
std::string NotesController::DevicePathOf(const std::string& name) const {
  if (!name.empty() && name[0] == '\\') return core::JoinPath(links_.deviceRoot, name);
  return core::JoinPath(core::JoinPath(links_.deviceRoot, links_.currentDeviceFolder), name);
}

// A pair is looked up by name and subfolder together, so notes of the same name in two subfolders
// stay separate entries.
int NotesController::FindNoteEntry(const std::string& name) const {
  if (!IsInNotesFolder()) return -1;
  auto subfolder = notes::SubfolderOf(links_.deviceRoot, DevicePathOf(name));
  if (!subfolder) return -1;
  return noteSync_.Find(name, *subfolder);
}

// A negative index is ignored, so the result of FindNoteEntry can be passed straight in.
void NotesController::SetSynchronised(int index, bool on) {
  if (index >= 0) noteSync_.SetSynchronised(static_cast<size_t>(index), on);
}

// Has to run before a synchronisation: SynchronizeNotes then acts on each entry's action, and the
// copy methods check the PC file against the entry's pcTime.
bool NotesController::CompareNotes() {
  if (context_.view) context_.view->SetBusy(true);
  notes::NativeNoteTimes times(links_.deviceRoot);
  bool any = notes::CompareEntries(noteSync_, times);
  if (context_.view) context_.view->SetBusy(false);
  return any;
}

// Each step returns at once on failure, before MarkCopied is reached, so a pair is marked only
// when the note was sent, given its time and confirmed.
bool NotesController::CopyNoteToDevice(size_t index, bool keepOther) {
  const notes::NoteSyncEntry entry = noteSync_[index];
  const std::string pcPath = platform::JoinNative(entry.pcFolder, entry.name);
  const std::string devicePath = notes::DevicePathOf(links_.deviceRoot, entry);
  // The PC copy must still be the one compared; a later change waits for the
  // next synchronisation rather than going across unseen.
  auto pcTime = notes::PcFileTime(pcPath);
  if (!pcTime || !notes::NearlyEqual(*pcTime, entry.pcTime)) return false;
  // The device's version is saved on the PC before the send overwrites it; if it cannot be saved,
  // the note is not sent at all.
  if (keepOther) {
    std::string deviceNative = notes::NativePathOfDeviceFile(links_.deviceRoot, devicePath);
    std::string kept = notes::KeptVersionName(pcPath, "Quillet copy");
    if (deviceNative.empty() || kept.empty() || !notes::WritePcCopy(deviceNative, kept, 0, true, false)) return false;
    // Noted as soon as the file exists, so the user hears of it even if the send below fails.
    keptVersions_.push_back(kept);
  }
  send::SendOptions options;
  links_.buildSendOptions(options, pcPath);
  if (!context_.device.SendFile(pcPath, devicePath, nullptr, options.record, 1)) return false;
  // Gives the device copy the PC file's time, the same value that MarkCopied records for the pair.
  if (!context_.device.SetModifiedTime(devicePath, *pcTime)) return false;
  // Flushed before the pair counts as copied: a card pulled now leaves the
  // pair to be compared again.
  std::vector<std::string> unconfirmed;
  bool complete = false;
  if (!context_.device.ConfirmBatch(false, unconfirmed, complete)) return false;
  noteSync_.MarkCopied(index, *pcTime, Now());
  return true;
}

// The mirror of CopyNoteToDevice: the device file is read through its native path and written over
// the PC note, so no device library call or batch confirmation is needed.
bool NotesController::CopyNoteToPc(size_t index, bool keepOther) {
  const notes::NoteSyncEntry entry = noteSync_[index];
  const std::string pcPath = platform::JoinNative(entry.pcFolder, entry.name);
  const std::string& root = links_.deviceRoot;
  std::string deviceNative = notes::NativePathOfDeviceFile(root, notes::DevicePathOf(root, entry));
  if (deviceNative.empty()) return false;
  auto pcTime = notes::PcFileTime(pcPath);
  // The PC note is about to be replaced, so it must still be the one compared; otherwise an edit
  // made since then would be lost.
  if (!pcTime || !notes::NearlyEqual(*pcTime, entry.pcTime)) return false;
  // Here the PC's own version is the one that loses, so it is copied aside before it is
  // overwritten.
  if (keepOther) {
    std::string kept = notes::KeptVersionName(pcPath, "PC copy");
    if (kept.empty() || !notes::WritePcCopy(pcPath, kept, 0, false, false)) return false;
    keptVersions_.push_back(kept);
  }
  // Read once before the copy and used twice, for WritePcCopy and for the entry, so both work with
  // the same time.
  auto deviceTime = notes::PcFileTime(deviceNative);
  if (!deviceTime || !notes::WritePcCopy(deviceNative, pcPath, *deviceTime, true, true)) return false;
  noteSync_.MarkCopied(index, *deviceTime, Now());
  return true;
}

// Compares, lets the user choose, copies on the worker, then tidies the list and reports. Returns
// 1 when nothing needs doing or nothing is chosen; after that the value follows the latest copy
// tried, while the counts carry the totals for the announcement.
int NotesController::SynchronizeNotes() {
  if (!CompareNotes()) return 1;
  std::vector<notes::ConfirmLine> lines = notes::BuildConfirmLines(noteSync_);
  std::vector<size_t> chosen;
  if (lines.empty() || !noteDialogs_ || !noteDialogs_->ConfirmSynchronization(lines, chosen) || chosen.empty()) {
    return 1;
  }
  // The copy methods append to this list, so names left from an earlier run must go first.
  keptVersions_.clear();
  std::unique_ptr<ProgressWindow> progress;
  if (context_.progress) progress = context_.progress->Open("Synchronizing Notes", true);
  context_.sounds.PlayProgressTone(-1);
  int result = 1;
  int copied = 0, failed = 0;
  std::vector<size_t> forget;
  const int n = static_cast<int>(chosen.size());
  // The notes are copied on the worker; a conflict is asked on the window's thread.
  context_.services.RunJob([&] {
    for (int i = 0; i < n; ++i) {
      // A false from Update ends the walk; notes already copied stay copied and are still counted
      // and announced.
      if (progress && !progress->Update(i, n)) break;
      // `chosen` holds indices into noteSync_, not into `lines`, so the list must not shrink
      // during this loop.
      const size_t index = chosen[static_cast<size_t>(i)];
      if (index >= noteSync_.Size()) continue;
      const notes::NoteSyncEntry& entry = noteSync_[index];
      if (progress) progress->SetText(notes::NoteDisplayName(entry));
      // The tone follows the share already done: for the third of four notes, i is 2 and the value
      // is 50.
      context_.sounds.PlayProgressTone(100 * i / n);
      bool ok = true;
      switch (entry.action) {
        case notes::NoteAction::Nothing:
          // This continue belongs to the for loop, so it passes over the counting below the
          // switch; entries without a copy count neither as copied nor as failed.
          continue;
        case notes::NoteAction::PcToDevice:
          ok = CopyNoteToDevice(index, false);
          break;
        case notes::NoteAction::DeviceToPc:
          ok = CopyNoteToPc(index, false);
          break;
        case notes::NoteAction::Conflict: {
          context_.sounds.StopSound();
          notes::ConflictChoice choice = notes::ConflictChoice::Cancel;
          // `choice` is written through a reference and read on the next line, so OnWindow must
          // not return before the question is answered.
          context_.services.OnWindow([&] { choice = noteDialogs_->AskConflict(notes::BuildConflictQuestion(entry)); });
          if (choice == notes::ConflictChoice::Cancel) {
            // A break here would leave only the switch. Setting i to n makes the loop condition
            // fail, which ends the whole run.
            i = n;
            continue;
          }
          if (choice == notes::ConflictChoice::Skip) continue;
          if (choice == notes::ConflictChoice::StopSynchronizing) {
            // Taken out after the walk, so every later line still finds its entry.
            forget.push_back(index);
            continue;
          }
          // Whichever side wins, the other version stays on the PC beside it.
          ok = choice == notes::ConflictChoice::UseDevice ? CopyNoteToPc(index, true) : CopyNoteToDevice(index, true);
          break;
        }
      }
      result = ok ? 1 : 0;
      (ok ? copied : failed) += 1;
    }
  });
  // Removed together in one call, because taking them out one by one would shift the indices still
  // waiting in `forget`.
  noteSync_.RemoveIndices(std::move(forget));
  // The progress window is closed before the result is announced and a message box may open.
  progress.reset();
  // Stays silent when no copy was tried. Three copied and one failed gives "Synchronized 3 of 4
  // notes."; three without a failure gives "Synchronized 3 notes."
  if (copied + failed > 0) {
    const std::string total = std::to_string(copied + failed);
    context_.services.AnnounceStatus(failed == 0 ? "Synchronized " + std::to_string(copied) +
                                                       (copied == 1 ? " note." : " notes.")
                                                 : "Synchronized " + std::to_string(copied) + " of " + total +
                                                       " notes.");
  }
  // A conflict decided for one side keeps the other beside it: the user is
  // told where, so no version is lost from sight.
  if (!keptVersions_.empty()) {
    std::string text = keptVersions_.size() == 1 ? "Kept the other version as '" + keptVersions_.front() + "'."
                                                 : std::string("Kept the other versions as:");
    if (keptVersions_.size() > 1)
      for (const std::string& kept : keptVersions_) text += "\n'" + kept + "'";
    context_.services.ShowMessage(text, core::PromptOptions().Icon(core::PromptIcon::Information));
    keptVersions_.clear();
  }
  return result;
}

// Works through the list in the user's data folder and deletes the named items from the card.
// Without a connection, a data folder or a readable list it returns false and changes nothing.
bool NotesController::ProcessDeletionList() {
  if (!links_.isConnected() || links_.userDataFolder.empty()) return false;
  const std::string path = links_.userDataFolder + "/DelList.txt";
  std::string text;
  if (!ReadSmallFile(path, notes::kDeletionListLimit, text)) return false;
  for (const std::string& line : notes::ParseDeletionList(text)) {
    // A line of separators alone names the root, which is never removed.
    if (line.find_first_not_of("\\/") == std::string::npos) continue;
    // Entries are joined to the card's root, so they are read as paths from there, whatever folder
    // the device list shows.
    std::string devicePath = core::JoinPath(links_.deviceRoot, line);
    int32_t kind = 0;
    // An entry that is already gone is passed over, so it does not stop the rest of the list.
    if (!context_.device.Exists(devicePath, kind)) continue;
    if (kind == DV_KIND_FOLDER) context_.device.RemoveFolder(devicePath);
    else if (kind == DV_KIND_FILE) context_.device.RemoveFile(devicePath);
  }
  // The list goes after one pass, whatever the single removals returned. If it stayed, a file made
  // later under a listed name would be deleted at the next run.
  unlink(path.c_str());
  if (context_.view) links_.refreshDeviceList();
  return true;
}

// The return value and `copied` answer different questions: declining the replacement gives 1 with
// `copied` false, so the caller goes on but does not count the file.
int NotesController::RetrieveFile(const std::string& devicePath, const std::string& pcFolder, bool synchronised,
                                  bool& copied) {
  copied = false;
  const std::string name = notes::DeviceNameOf(devicePath);
  const std::string destination = platform::JoinNative(pcFolder, name);
  if (platform::KindOfPath(destination) == platform::PathKind::RegularFile) {
    // The progress tone is stopped before a question or an error box is shown.
    context_.sounds.StopSound();
    core::PromptOptions ask = core::PromptOptions().Caption("Confirm File Replace").Icon(core::PromptIcon::Question)
                            .Buttons(core::PromptButtons::YesNoCancel);
    core::PromptResult answer = core::ProgramUtilities::ShowMessageBox(
        context_.prompter, "The file '" + destination + "' already exists.\n\nDo you wish to replace it?", ask);
    if (answer == core::PromptResult::Cancel) return 0;
    if (answer != core::PromptResult::Yes) return 1;
  }
  std::string native = notes::NativePathOfDeviceFile(links_.deviceRoot, devicePath);
  // The order of the tests matters: the name came from the device and is part of `destination`, so
  // it must pass IsSafeDeviceName before WritePcCopy runs.
  if (native.empty() || !notes::IsSafeDeviceName(name) || !notes::WritePcCopy(native, destination, 0, true, true)) {
    context_.sounds.StopSound();
    core::PromptOptions box = core::PromptOptions().Buttons(core::PromptButtons::OkCancel);
    const core::PromptResult answer =
        core::ProgramUtilities::ShowMessageBox(context_.prompter, "Error retrieving file.", box);
    return answer == core::PromptResult::Cancel ? 0 : 1;
  }
  copied = true;
  // The result is not used: the file is on the PC whether or not a pair could be recorded for it.
  RecordNoteCopy(devicePath, destination, NoteDirection::DeviceToPc, synchronised);
  return 1;
}

void NotesController::Retrieve() {
  std::vector<DeviceItem> files = links_.selectedDeviceFiles();
  if (files.empty() || !noteDialogs_) return;
  // A copy of the setting serves as the starting folder; the dialog may change it without changing
  // SourceDir.
  std::string folder = context_.settings.SourceDir;
  if (!noteDialogs_->ChoosePcFolder(notes::RetrievePrompt(static_cast<int>(files.size())), folder)) return;
  std::unique_ptr<ProgressWindow> progress;
  if (context_.progress) progress = context_.progress->Open("Retrieving...", true);
  context_.sounds.PlayProgressTone(-1);
  int retrieved = 0;
  const int n = static_cast<int>(files.size());
  // The job uses locals by reference and `retrieved` is read right after it, so RunJob must not
  // return before the job has ended.
  context_.services.RunJob([&] {
    for (int i = 0; i < n; ++i) {
      if (progress && !progress->Update(i, n)) break;
      const std::string& name = files[static_cast<size_t>(i)].text;
      if (progress) progress->SetText(name);
      context_.sounds.PlayProgressTone(100 * i / n);
      bool copied = false;
      int goOn = RetrieveFile(DevicePathOf(name), folder, context_.settings.SyncNotes != 0, copied);
      if (copied) {
        context_.sounds.PlayCue("tube.wav");
        ++retrieved;
      }
      if (!goOn) break;
    }
  });
  if (retrieved > 0) context_.sounds.PlaySound("sus4.wav", 1);
  progress.reset();
  // Announced even when nothing was copied, as "Retrieved 0 files."
  context_.services.AnnounceStatus("Retrieved " + std::to_string(retrieved) + (retrieved == 1 ? " file." : " files."));
}

// A file that already has a pair only has its mark changed. When marking as synchronised, a file
// without one is retrieved to the PC, and RetrieveFile records the new pair.
void NotesController::MarkNotes(bool synchronised) {
  std::vector<DeviceItem> files = links_.selectedDeviceFiles();
  if (context_.view) context_.view->SetBusy(true);
  bool folderChosen = false;
  std::string folder;
  for (const DeviceItem& file : files) {
    int index = FindNoteEntry(file.text);
    if (index >= 0) {
      SetSynchronised(index, synchronised);
      continue;
    }
    // Without a pair there is no mark to take off.
    if (!synchronised) continue;
    // The folder is asked for once, at the first file that needs it, and used for the rest of the
    // selection.
    if (!folderChosen) {
      folder = context_.settings.SourceDir;
      // The wait cursor is off while the dialog is open, so the return after a cancelled choice
      // leaves nothing to restore.
      if (context_.view) context_.view->SetBusy(false);
      if (!noteDialogs_ || !noteDialogs_->ChoosePcFolder(notes::kNewFilesPrompt, folder)) return;
      if (context_.view) context_.view->SetBusy(true);
      folderChosen = true;
    }
    bool copied = false;
    if (!RetrieveFile(DevicePathOf(file.text), folder, true, copied)) break;
  }
  if (folderChosen) context_.sounds.PlaySound("sus4.wav", 1);
  if (context_.view) context_.view->SetBusy(false);
}

}  // namespace app
