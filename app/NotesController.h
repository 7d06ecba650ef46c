#pragma once
// Notes kept alike on the device and the PC (the note sync list and its
// synchronisation), the deletion list, retrieving device files to the PC,
// and marking notes as synchronised or not.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "app/WindowContext.h"
#include "notes/NoteSyncList.h"
#include "notes/SyncDialogs.h"
#include "send/SendOptions.h"

namespace app {

class NotesController {
 public:
  // What the notes need of the connection, the device browser and the sender.
  struct Links {
    std::function<bool()> isConnected;
    // The card's root on the PC, the device list's folder, the user's data folder.
    const std::string& deviceRoot;
    const std::string& currentDeviceFolder;
    const std::string& userDataFolder;
    // The selected files of the device list (no folders, no placeholder).
    std::function<std::vector<DeviceItem>()> selectedDeviceFiles;
    std::function<void()> refreshDeviceList;
    std::function<void(send::SendOptions&, const std::string&)> buildSendOptions;
  };

  NotesController(WindowContext& context, Links links) : context_(context), links_(std::move(links)) {}
  NotesController(const NotesController&) = delete;
  NotesController& operator=(const NotesController&) = delete;

  void PrepareNotesFolder();
  void EnsureSyncId();
  void OpenNoteSync();
  int SynchronizeNotes();
  bool SaveNoteSync();
  bool ProcessDeletionList();

  enum class NoteDirection { PcToDevice, DeviceToPc };
  // Records the pair after a note was copied from `source` to `destination`
  // (full device path on the device side): the destination gets the source's
  // time. False when it could not be recorded.
  bool RecordNoteCopy(const std::string& source, const std::string& destination, NoteDirection direction,
                      bool synchronised);
  // The entry of a name of the device list, or -1 (also outside NOTES).
  int FindNoteEntry(const std::string& name) const;
  void SetSynchronised(int index, bool on);
  bool IsInNotesFolder() const;
  // The full device path of a name of the device list.
  std::string DevicePathOf(const std::string& name) const;
  // Compares every pair; true when any needs an action.
  bool CompareNotes();
  // Copies one device file into a PC folder, asking before it replaces a
  // file; 1 to go on with the next, 0 to stop the command.
  int RetrieveFile(const std::string& devicePath, const std::string& pcFolder, bool synchronised, bool& copied);
  void Retrieve();
  void MarkNotes(bool synchronised);

  notes::NoteSyncList& NoteSync() { return noteSync_; }
  const notes::NoteSyncList& NoteSync() const { return noteSync_; }
  std::string NoteStorePath() const { return links_.userDataFolder + "/NoteSync.ini"; }
  // The note dialogs of the window; none without a window.
  void SetNoteDialogs(notes::NoteDialogs* dialogs) { noteDialogs_ = dialogs; }

 private:
  // One note across during a synchronisation; with `keepOther` the version
  // it replaces is kept beside the PC copy first.
  bool CopyNoteToDevice(size_t index, bool keepOther);
  bool CopyNoteToPc(size_t index, bool keepOther);

  WindowContext& context_;
  Links links_;
  notes::NoteSyncList noteSync_;
  notes::NoteDialogs* noteDialogs_ = nullptr;
  std::vector<std::string> keptVersions_;  // PC paths of the versions a synchronisation kept
};

}  // namespace app
