#pragma once
// The pairs of note files kept alike on the device and the PC: one note on
// the PC and its copy in the device's NOTES folder. The list belongs to the
// connected device; it is stored per device identifier in "NoteSync.ini".
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform {
class ProfileFile;
}

namespace notes {

// What the last comparison found for a pair.
enum class NoteAction { Conflict = 0, PcToDevice = 1, DeviceToPc = 2, Nothing = 3 };

struct NoteSyncEntry {
  std::string name;       // the note's file name, the same on both sides
  std::string pcFolder;   // full native path of the PC folder of the PC copy
  std::string subfolder;  // below the device NOTES folder, "\" between levels; empty directly in NOTES
  uint32_t storedTime = 0;  // last-write time both copies had after the last copy between them
  uint32_t syncTime = 0;    // when the pair was last recorded or copied
  bool synchronised = true;
  // Not stored: the result of the last comparison.
  NoteAction action = NoteAction::Nothing;
  uint32_t pcTime = 0;
  uint32_t deviceTime = 0;
};

// "name|PC folder|subfolder|stored|sync|flag", the numbers in signed decimal.
std::string FormatEntry(const NoteSyncEntry& entry);
// A stored value read back; nothing when it breaks a rule (an empty name or
// PC folder, a time of 0 or not a number, a flag other than 0 or 1, a name or
// subfolder that could lead out of the device NOTES folder).
std::optional<NoteSyncEntry> ParseEntry(const std::string& value);

// Whether a name or subfolder stays inside the folder it is joined to: no
// "..", no "/", no control characters, no ":"; a name has no "\" either.
bool IsSafeDeviceName(const std::string& name);
bool IsSafeSubfolder(const std::string& subfolder);

class NoteSyncList {
 public:
  // The identifier of the connected device; empty while none is known.
  const std::string& SyncId() const { return syncId_; }
  void SetSyncId(std::string id) { syncId_ = std::move(id); }

  const std::vector<NoteSyncEntry>& Entries() const { return entries_; }
  NoteSyncEntry& operator[](size_t i) { return entries_[i]; }
  const NoteSyncEntry& operator[](size_t i) const { return entries_[i]; }
  size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }
  void Clear() {
    entries_.clear();
    index_.clear();
  }

  // Empties the list and reads the section of `id`: keys 1, 2, ... up to the
  // first missing or empty one; bad values are passed over, a later value for
  // the same pair replaces the earlier.
  void Load(const platform::ProfileFile& store, const std::string& id);
  // Replaces the section of the identifier by the entries in list order and
  // then empties the list. With no identifier nothing is written. False when
  // the store could not be written: the list then stays.
  bool Save(platform::ProfileFile& store);

  // The same pair (name and subfolder equal, ignoring case) is replaced in
  // place, any other entry appended. Returns the entry's index.
  size_t AddOrReplace(const NoteSyncEntry& entry);
  // The index of the pair, or -1.
  int Find(const std::string& name, const std::string& subfolder) const;
  void RemoveAt(size_t index);
  // Removes several entries at once (any order, duplicates allowed).
  void RemoveIndices(std::vector<size_t> indices);
  void SetSynchronised(size_t index, bool on);
  void SetAction(size_t index, NoteAction action) { entries_[index].action = action; }
  void SetTimes(size_t index, uint32_t pcTime, uint32_t deviceTime);
  // After a copy: the stored time becomes the copied side's time, the sync
  // time `now`.
  void MarkCopied(size_t index, uint32_t copiedTime, uint32_t now);

 private:
  static std::string PairKey(const std::string& name, const std::string& subfolder);
  void Reindex();

  std::string syncId_;
  std::vector<NoteSyncEntry> entries_;
  // Pair key (lower-case subfolder, "", name) to index: thousands of notes
  // load and record without a search through the list.
  std::unordered_map<std::string, size_t> index_;
};

}  // namespace notes
