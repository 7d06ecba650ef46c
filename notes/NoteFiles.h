#pragma once
// The note files themselves: where a pair's copies lie, their times read
// through the file system (each folder listed once per comparison), and
// copies to the PC that are never seen half written.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "notes/NoteCompare.h"
#include "notes/NoteSyncList.h"

namespace notes {

// The program's own file in the device's NOTES folder: it names the note
// store that belongs to this Quillet. It is not a note, and the device list
// does not show it.
inline constexpr const char* kSyncIdName = "notesync._bb";
// True for that file: `name` in the device folder `folder` ("\NOTES", any case).
bool IsSyncIdFile(const std::string& folder, const std::string& name);

// The device NOTES folder: the device root joined with "\NOTES".
std::string NotesFolderOf(const std::string& deviceRoot);
// The full device path of an entry's device copy.
std::string DevicePathOf(const std::string& deviceRoot, const NoteSyncEntry& entry);
// The subfolder below NOTES of a full device path ("<root>\NOTES\a\b\n.txt"
// gives "a\b", "<root>\NOTES\n.txt" gives ""); nothing when the path does not
// lie inside the NOTES folder.
std::optional<std::string> SubfolderOf(const std::string& deviceRoot, const std::string& devicePath);
// The last name of a device path (after its last "\").
std::string DeviceNameOf(const std::string& devicePath);

// The regular files and folders of native folders, each folder read once.
class FolderScanner {
 public:
  struct Item {
    std::string name;  // as on disk
    uint32_t time = 0;
    bool file = false;
    bool folder = false;
  };
  struct Folder {
    bool readable = false;
    bool missing = false;  // the folder does not exist (as opposed to an error)
    std::unordered_map<std::string, Item> items;  // by name, or by lower-case name when caseless
  };
  // `caseless`: names are found ignoring case, as on the card; `followLinks`:
  // a link counts as what it leads to (the PC), or never as a file (the card).
  const Folder& Scan(const std::string& nativeFolder, bool caseless, bool followLinks);
  const Item* Find(const std::string& nativeFolder, const std::string& name, bool caseless, bool followLinks);
  // How many file times were read: once per file of every folder listed.
  size_t TimesRead() const { return timesRead_; }

 private:
  std::unordered_map<std::string, Folder> folders_;
  size_t timesRead_ = 0;
};

// The times of both copies of each pair through the PC's file system; the
// card is reached below its root, names matched ignoring case, no link
// followed.
class NativeNoteTimes : public NoteFileTimes {
 public:
  explicit NativeNoteTimes(std::string cardRoot) : cardRoot_(std::move(cardRoot)) {}
  FileState PcFile(const NoteSyncEntry& entry) override;
  FileState DeviceFile(const NoteSyncEntry& entry) override;
  // The native path of the device copy with the names as on the card; empty
  // when it is not there as a regular file.
  std::string DeviceNativePath(const NoteSyncEntry& entry);
  size_t TimesRead() const { return scanner_.TimesRead(); }

 private:
  // The native folder of a subfolder below NOTES, levels matched ignoring
  // case; empty when a level is missing, nothing when one cannot be read.
  std::optional<std::string> DeviceFolder(const std::string& subfolder, bool& missing);

  std::string cardRoot_;
  FolderScanner scanner_;
};

// The native path of a device file given by its full device path (the
// device root, then names with "\"), names matched ignoring case as on the
// card, no link followed; empty when it is not a regular file under the root.
std::string NativePathOfDeviceFile(const std::string& deviceRoot, const std::string& devicePath);

// The last-write time of a regular PC file (links followed).
std::optional<uint32_t> PcFileTime(const std::string& path);
bool SetPcFileTime(const std::string& path, uint32_t time);

// Copies `source` to the PC file `destination`: written whole under a
// temporary name in the destination's folder, flushed, given `time` (0: the
// source's own) and only then renamed over the destination. With
// `sourceOnCard` the source must be a regular file, not a link. The new file
// is writable by its owner whatever the source's mode. Without `replace` an
// existing destination is never replaced. False on any failure; the
// destination is then as it was.
bool WritePcCopy(const std::string& source, const std::string& destination, uint32_t time, bool sourceOnCard,
                 bool replace = true);

// A free PC name beside `path` for the version a conflict did not keep:
// "plan (PC copy).txt", then "plan (PC copy 2).txt", ... `label` is "PC copy"
// or "Quillet copy". Empty when no free name is found.
std::string KeptVersionName(const std::string& path, const std::string& label);

}  // namespace notes
