#pragma once
// The state of the loaded device library and its operations, one per entry
// point. The entry points (Exports.cpp) check their arguments, call these and
// keep the result as the last error. Only one thread calls the library.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>

#include "AttributeStore.h"
#include "BatchConfirmation.h"
#include "DevicePath.h"
#include "Status.h"
#include "card/Discovery.h"

namespace dvlink {

enum class FileKind { Text, Braille, Audio, ProtectedAudio, Document, Unsupported };
FileKind KindOfFile(const std::string& pcPath);
// The refusal of a file of no kind the device takes, saying what it is
// where its name tells ("... is a spreadsheet: ...").
Status CannotBeSent(const std::string& pcPath);

// What the attribute calls read and write, both records in one.
struct AttributeValues {
  uint32_t flags = 0;
  uint64_t size = 0;
  uint32_t modified = 0;
  uint32_t created = 0;
  std::string title;
  std::array<uint32_t, 11> extended{};  // offsets 24 .. 67 of the extended record
};

struct SendRequest {
  std::string pcPath;
  std::string devicePath;
  const char* title = nullptr;  // null: no title
  DvSendOptions* options = nullptr;
  bool note = false;
  bool ranged = false;          // DV_SendFileEx
  int64_t start = 0;
  int64_t length = -1;
};

class Library {
 public:
  Status Initialize(DvProgressCallback callback);
  Status IsConnected(uint32_t key, int32_t& handle);
  Status DllInfo(std::string& text);
  Status ChangeCurrentFolder(const std::string& path);
  Status CurrentFolder(std::string& path);
  Status MakeFolder(const std::string& path);
  Status RemoveFolder(const std::string& path);
  Status Rename(const std::string& path, const std::string& newName, bool folder);
  Status List(const std::string& path, bool folders, std::vector<std::string>& names);
  Status RootFolder(std::string& root);
  Status Send(const SendRequest& request);
  Status RemoveFile(const std::string& path);
  Status Exists(const std::string& path, int32_t& kind);
  Status IsLocked(const std::string& path, bool& locked);
  Status Lock(const std::string& path, bool lock, bool folder);
  Status GetAttributes(const std::string& path, AttributeValues& values);
  // Stores the lock and note flags, the times, the title when `title` is
  // given and the extended fields when `extended` is given.
  Status SetAttributes(const std::string& path, const AttributeValues& values, bool title, bool extended);
  Status AvailableSpace(uint64_t& freeBytes, uint64_t& totalBytes);
  Status CanBeFiltered(const std::string& pcPath, bool ranged);
  Status DefaultFileTitle(const std::string& pcPath, std::string& title);
  Status SetOutputFolder(const std::string& folder);
  Status DeviceInfo(std::string& version, uint32_t& serial);
  Status UpdateDevice(const std::string& firmwarePath);
  // Flushes what the batch wrote and, with `verify`, reads it back; the PC
  // paths of the files not confirmed go to `unconfirmed`. Ends the batch.
  Status ConfirmBatch(bool verify, std::vector<std::string>& unconfirmed);

  // The last error, kept by the entry points.
  Status last;
  // Called by the entry points before every operation: what one call
  // learnt is used by the next one only.
  void BeginCall() { ++calls_; }

 private:
  // The device to work on: error 3 before DV_Initialize, 4 (or 11, 13) when
  // no Quillet is attached. `sendTarget` lets the output folder stand in.
  Status RequireCard(bool sendTarget = false);
  void SelectDevice(const FoundDevice& device);
  void ForgetDevice();
  // Takes a copy that failed the read-back check off the card (with its
  // attributes); true when it is gone.
  bool RemoveBadCopy(const std::string& cardPath);
  Status Resolve(const std::string& path, ResolvedPath& out);
  // A card must be there; then as Resolve.
  Status ResolveOnCard(const std::string& path, ResolvedPath& out);
  // As ResolveOnCard, and the path must name something that exists.
  Status ResolveExisting(const std::string& path, ResolvedPath& out);
  uint64_t FreeBytes();
  // The free bytes of the volume that holds the card. Within a batch it is
  // read again when a moment has passed; in between, what the batch wrote is
  // taken off the last reading.
  bool HostSpace(uint64_t& freeBytes);
  void AdjustUsage(int64_t delta);
  // The program's title setting and the section markers of `dataFolder`,
  // read once per batch: while files of a batch wait for their confirmation
  // what was read stays; between batches a file that changed is read again.
  bool FileNameAsTitle();
  const std::vector<std::string>& SectionMarkers(const std::string& dataFolder);

  // How long what the library just saw of the card may stand in for a new look.
  static constexpr std::chrono::milliseconds kMoment{100};
  // The per-file send asks whether its target exists and then sends to it:
  // when nothing came between and no more than a moment passed, the send
  // takes the card's presence and the target as that question found them,
  // instead of looking again. Any other call, or a later one, looks afresh.
  struct RecentResolution {
    std::string root;
    std::string path;
    std::vector<std::string> current;
    ResolvedPath resolved;
    uint64_t call = 0;
    std::chrono::steady_clock::time_point at{};
  };
  bool TakeRecentResolution(const std::string& path, ResolvedPath& out);
  std::optional<RecentResolution> recent_;
  uint64_t calls_ = 0;

  bool initialized_ = false;
  DvProgressCallback callback_ = nullptr;
  FoundDevice device_;  // handle 0: none
  bool usingOutputFolder_ = false;
  std::vector<std::string> current_;
  std::string outputFolder_;
  AttributeStore attributes_;
  BatchRecord batch_;
  FolderIndex index_;  // the folders this batch touched
  std::optional<uint64_t> usage_;
  std::optional<uint64_t> hostFree_;
  std::chrono::steady_clock::time_point hostFreeAt_{};
  // What a file was when it was read: a change of inode, size or time
  // tells that it was written since.
  struct FileStamp {
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    bool operator==(const FileStamp& o) const {
      return inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
             modified.tv_nsec == o.modified.tv_nsec;
    }
  };
  static FileStamp StampOf(const std::string& path);
  // Read once per batch, not once per file: a change made while a batch is
  // sent counts from the next batch on.
  struct BatchReadings {
    std::optional<bool> fileNameAsTitle;
    FileStamp settingsStamp;
    std::optional<std::string> sectionsFolder;
    FileStamp sectionsStamp;
    std::vector<std::string> sectionMarkers;
  };
  BatchReadings readings_;
};

// Removes temporary files that a removed card or an ended process left
// behind, once they are old enough that no send can still be writing them.
void SweepStaleTemporaryFiles(const std::string& root);

}  // namespace dvlink
