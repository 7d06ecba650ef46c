/*
 * Carries out the operations on a card found among the mounted volumes, or on an output folder
 * that takes its place as the target of a send. A path operation makes sure of the card with
 * RequireCard, resolves the path against `device_` and `current_`, acts on the file system, and
 * then brings name index, attributes, usage and current folder into step. RequireCard refuses
 * until Initialize has run. While the batch holds files, some readings are reused and attribute
 * changes are not flushed one by one; ConfirmBatch flushes, checks the copies if asked and ends
 * the batch.
 */
#include "Library.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CardWriter.h"
#include "FileTitles.h"
#include "TextConversion.h"
#include "device/FilterPlugin.h"
#include "card/CardLinks.h"
#include "card/Faults.h"
#include "card/Firmware.h"
#include "card/SpaceUsage.h"
#include "platform/Folders.h"
#include "platform/TextPath.h"

#ifndef DVLINK_VERSION
// Used when the build defines no version. DllInfo joins it to its neighbours as a string literal,
// so a definition must carry its quotes.
#define DVLINK_VERSION "0.0.0.0"
#endif

namespace dvlink {
namespace {

// In seconds. A temporary file is stale when its last change is more than 600 seconds ago; a
// younger one may belong to a copy still being written.
constexpr time_t kStaleTemporaryAge = 10 * 60;

std::string LowerExtension(const std::string& path) {
  // Without a "/" find_last_of gives npos, and npos + 1 is 0, so the whole path is the name.
  // Looking for the dot only there keeps "/notes.d/readme" from getting an extension.
  std::string name = path.substr(path.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : platform::ToLowerAscii(name.substr(dot));
}

// Subfolders are collected first and entered after closedir, so one directory is open at a time
// however deep the card goes. The library's own folder is passed over at the root only.
void SweepBelow(const std::string& folder, bool isRoot, time_t now) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::vector<std::string> subfolders;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || (isRoot && name == kMetaFolderName)) continue;
    std::string path = folder + "/" + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) subfolders.push_back(path);
    else if (S_ISREG(st.st_mode) && name.rfind(kTempPrefix, 0) == 0 && now - st.st_mtime > kStaleTemporaryAge)
      unlink(path.c_str());
  }
  closedir(dir);
  for (const std::string& sub : subfolders) SweepBelow(sub, false, now);
}

Status NotFound(const ResolvedPath& p) {
  return Fail(DV_ERR_LIBRARY, "'" + DeviceText(p.realNames) + "' was not found on the Quillet.");
}

}  // namespace

// Goes by the extension alone and never opens the file. The fixed kinds are tried before the
// document filters, so ".txt" stays Text whatever the filters take.
FileKind KindOfFile(const std::string& pcPath) {
  const std::string ext = LowerExtension(pcPath);
  if (ext == ".txt") return FileKind::Text;
  if (ext == ".brf" || ext == ".brl") return FileKind::Braille;
  if (ext == ".mp3" || ext == ".mp2" || ext == ".mpg" || ext == ".wav") return FileKind::Audio;
  if (ext == ".aa") return FileKind::ProtectedAudio;
  if (DocumentFilterFor(ext.c_str())) return FileKind::Document;
  return FileKind::Unsupported;
}

Status CannotBeSent(const std::string& pcPath) {
  // Say what the file is where its name tells: a user who sees only
  // "cannot be sent" does not know whether to convert it or give up.
  static const std::pair<std::vector<const char*>, const char*> kKinds[] = {
      {{".ods", ".xls", ".xlsx", ".csv", ".numbers"}, "a spreadsheet"},
      {{".odp", ".ppt", ".pptx", ".key"}, "a presentation"},
      {{".jpg", ".jpeg", ".png", ".gif", ".bmp", ".tif", ".tiff", ".webp", ".svg"}, "a picture"},
      {{".mp4", ".mkv", ".avi", ".mov", ".webm"}, "a video"},
      {{".ogg", ".oga", ".opus", ".flac", ".m4a", ".m4b", ".aac", ".wma"}, "audio in a format the Quillet does not play"},
      {{".zip", ".7z", ".rar", ".gz", ".tar", ".xz"}, "an archive"},
      {{".mobi", ".azw", ".azw3", ".kfx"}, "an e-book in a format this program does not read"}};
  const std::string ext = LowerExtension(pcPath);
  for (const auto& [extensions, kind] : kKinds)
    for (const char* e : extensions)
      if (ext == e)
        return Fail(DV_ERR_LIBRARY, "The file '" + pcPath + "' is " + kind +
                                        ": this kind of file cannot be sent to the Quillet.");
  return Fail(DV_ERR_LIBRARY, "The file '" + pcPath +
                                  "' is not text, a document, braille, a recording or an audio book: this kind of file "
                                  "cannot be sent to the Quillet.");
}

void SweepStaleTemporaryFiles(const std::string& root) { SweepBelow(root, true, time(nullptr)); }

// Can be called again to start over: the device is forgotten, its batch marked lost and the output
// folder cleared. ConfirmBatch does without progress when the callback is null.
Status Library::Initialize(DvProgressCallback callback) {
  initialized_ = true;
  callback_ = callback;
  ForgetDevice();
  outputFolder_.clear();
  return Status::Ok();
}

// A file that stat cannot reach gets the default stamp, so creating or deleting a settings file
// changes the stamp just as editing it does.
Library::FileStamp Library::StampOf(const std::string& path) {
  FileStamp stamp;
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
  }
  return stamp;
}

bool Library::FileNameAsTitle() {
  // While the batch holds files the first reading stands, so a change of the setting halfway does
  // not split the batch, and the settings file is left alone.
  if (readings_.fileNameAsTitle && !batch_.Files().empty()) return *readings_.fileNameAsTitle;
  // Stamped before it is read: a change while it is read is seen next time.
  const FileStamp stamp = StampOf(SettingsFilePath());
  if (!readings_.fileNameAsTitle || !(stamp == readings_.settingsStamp)) {
    readings_.fileNameAsTitle = FileNameAsTitleSetting();
    readings_.settingsStamp = stamp;
  }
  return *readings_.fileNameAsTitle;
}

// Returns a reference into `readings_`. It holds until ForgetDevice or ConfirmBatch replaces that,
// or until a later call reads the markers again.
const std::vector<std::string>& Library::SectionMarkers(const std::string& dataFolder) {
  const bool known = readings_.sectionsFolder == dataFolder;
  if (known && !batch_.Files().empty()) return readings_.sectionMarkers;
  const FileStamp stamp = StampOf(dataFolder + "/sections.ini");
  if (!known || !(stamp == readings_.sectionsStamp)) {
    readings_.sectionMarkers = ReadSectionMarkers(dataFolder);
    readings_.sectionsFolder = dataFolder;
    readings_.sectionsStamp = stamp;
  }
  return readings_.sectionMarkers;
}

// Keeps `initialized_`, `callback_` and `outputFolder_`, so RequireCard can go on to another card
// or to the output folder.
void Library::ForgetDevice() {
  recent_.reset();
  readings_ = BatchReadings{};
  attributes_.CloseLog();
  // Marked, not cleared: ConfirmBatch still has to name these files as not stored.
  batch_.MarkCardLost();
  index_.Clear();
  device_ = FoundDevice{};
  usingOutputFolder_ = false;
  current_.clear();
  usage_.reset();
  hostFree_.reset();
}

// What was remembered below the former root goes before the new one is opened: index, usage and
// current folder hold for one card only.
void Library::SelectDevice(const FoundDevice& device) {
  device_ = device;
  attributes_.CloseLog();
  index_.Clear();
  usingOutputFolder_ = false;
  current_.clear();
  usage_.reset();
  hostFree_.reset();
  attributes_.Open(device.root);
  // A card pulled before its batch was flushed may have lost files whose
  // attributes were written.
  SweepStaleTemporaryFiles(device.root);
  attributes_.Repair();
}

// The order of choice is the card in use while its handle is unchanged, then the first card found,
// then the output folder. The last counts only for a send; other calls get DV_ERR_OUTPUT_FOLDER.
Status Library::RequireCard(bool sendTarget) {
  if (!initialized_) return Fail(DV_ERR_NOT_INITIALIZED);
  // Skipped while the output folder is in use, so each call looks for a card again and one plugged
  // in meanwhile takes over.
  if (device_.handle != 0 && !usingOutputFolder_) {
    // A simulated card stays the Quillet it was while its attachment is the
    // same one (one look at its link); whether its folder still holds a
    // Quillet is asked again when it is connected and before a batch is
    // called stored.
    const uint32_t now = device_.simulated ? AttachmentHandle(device_.link) : CurrentHandle(device_);
    if (now == device_.handle) return Status::Ok();
    ForgetDevice();
  }
  DeviceScan scan = FindDevices(ReadMountedVolumes());
  if (!scan.quillets.empty()) {
    SelectDevice(scan.quillets.front());
    return Status::Ok();
  }
  if (!outputFolder_.empty()) {
    if (!sendTarget) return Fail(DV_ERR_OUTPUT_FOLDER);
    // Opened once: later sends into the same folder keep the attributes open.
    if (!usingOutputFolder_) {
      ForgetDevice();
      device_.root = outputFolder_;
      usingOutputFolder_ = true;
      attributes_.Open(outputFolder_);
    }
    return Status::Ok();
  }
  ForgetDevice();
  return Fail(scan.otherMaker ? DV_ERR_OTHER_DEVICE : DV_ERR_NOT_CONNECTED);
}

Status Library::IsConnected(uint32_t key, int32_t& handle) {
  handle = 0;
  if (!initialized_) return Fail(DV_ERR_NOT_INITIALIZED);
  if (key != DV_CONNECT_KEY) return Fail(DV_ERR_BAD_PARAMETER, "The connection key does not match this library.");
  if (usingOutputFolder_) ForgetDevice();
  // Keep the device in use while it stays attached, even when others come.
  if (device_.handle != 0 && CurrentHandle(device_) == device_.handle) {
    handle = static_cast<int32_t>(device_.handle);
    return Status::Ok();
  }
  ForgetDevice();
  DeviceScan scan = FindDevices(ReadMountedVolumes());
  if (scan.quillets.empty()) return Fail(scan.otherMaker ? DV_ERR_OTHER_DEVICE : DV_ERR_NOT_CONNECTED);
  SelectDevice(scan.quillets.front());
  handle = static_cast<int32_t>(device_.handle);
  return Status::Ok();
}

Status Library::DllInfo(std::string& text) {
  text = "DvLink " DVLINK_VERSION "\n";
  text += "Quillet device library for Linux\n";
  text += "Conversions: text (UTF-8, section markers), braille, audio (stored as it is), protected audio book ranges\n";
  const std::string cards = CardsFolder();
  text += "Simulated cards: " + (cards.empty() ? std::string("(no runtime folder)") : cards) + "\n";
  if (initialized_ && device_.handle != 0 && !usingOutputFolder_) {
    text += "Quillet: " + device_.root + (device_.simulated ? " (simulated card)" : " (volume)") + "\n";
    text += "Firmware: " + device_.info.firmware + ", serial number " + std::to_string(device_.info.serial) + "\n";
  } else {
    text += "Quillet: none attached\n";
  }
  return Status::Ok();
}

// The caller must have run RequireCard, because root and current folder may both change there.
// Passing the native root as the root text lets a path that begins with it count as absolute.
Status Library::Resolve(const std::string& path, ResolvedPath& out) {
  std::vector<std::string> names;
  Status s = SplitDevicePath(path, device_.root, current_, names);
  if (!s.ok()) return s;
  return ResolvePath(device_.root, names, out, &index_);
}

Status Library::ResolveOnCard(const std::string& path, ResolvedPath& out) {
  Status s = RequireCard();
  return s.ok() ? Resolve(path, out) : s;
}

// Resolving accepts a missing last name, which MakeFolder needs; calls that act on something
// stored come through here to have it refused.
Status Library::ResolveExisting(const std::string& path, ResolvedPath& out) {
  Status s = ResolveOnCard(path, out);
  if (s.ok() && !out.exists) return NotFound(out);
  return s;
}

Status Library::ChangeCurrentFolder(const std::string& path) {
  ResolvedPath p;
  Status s = ResolveOnCard(path, p);
  if (!s.ok()) return s;
  if (!p.exists) return Fail(DV_ERR_FOLDER_NOT_FOUND);
  if (!p.isFolder) return Fail(DV_ERR_NOT_A_FOLDER);
  // Names as stored, not as typed: after "\music" for a folder stored as "Music" this holds
  // "Music". RemoveFolder and Rename compare `current_` with stored names exactly and count on
  // that.
  current_ = p.realNames;
  return Status::Ok();
}

Status Library::CurrentFolder(std::string& path) {
  Status s = RequireCard();
  if (s.ok()) path = DeviceText(current_);
  return s;
}

Status Library::RootFolder(std::string& root) {
  Status s = RequireCard();
  if (s.ok()) root = device_.root;
  return s;
}

Status Library::MakeFolder(const std::string& path) {
  ResolvedPath p;
  Status s = ResolveOnCard(path, p);
  if (!s.ok()) return s;
  // No names means the root, which exists too. Folders on the way are not made: a missing one has
  // already failed in ResolvePath.
  if (p.realNames.empty() || p.exists) return Fail(DV_ERR_EXISTS);
  if (!IsValidNewName(p.Name())) return Fail(DV_ERR_BAD_PARAMETER, "'" + p.Name() + "' is not a valid folder name.");
  if (mkdir(p.native.c_str(), 0755) != 0) return SystemFail(errno, "Making " + DeviceText(p.realNames));
  index_.Added(p.parent, p.Name());
  // Not flushed here: a folder made for a send is flushed with its batch,
  // and an empty folder lost with a pulled card costs no data.
  return Status::Ok();
}

Status Library::RemoveFolder(const std::string& path) {
  ResolvedPath p;
  Status s = ResolveOnCard(path, p);
  if (!s.ok()) return s;
  if (!p.exists) return Fail(DV_ERR_FOLDER_NOT_FOUND);
  if (!p.isFolder) return Fail(DV_ERR_NOT_A_FOLDER);
  if (p.realNames.empty()) return Fail(DV_ERR_BAD_PARAMETER, "The root of the Quillet cannot be removed.");
  const std::string key = p.Key();
  if (attributes_.Get(key).flags & DV_FLAG_LOCKED) return Fail(DV_ERR_LIBRARY, "The folder is locked.");
  // Temporary files left by a removed card do not keep a folder alive.
  if (DIR* dir = opendir(p.native.c_str())) {
    std::vector<std::string> stale;
    bool empty = true;
    while (dirent* e = readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      if (name.rfind(kTempPrefix, 0) == 0) stale.push_back(p.native + "/" + name);
      else empty = false;
    }
    closedir(dir);
    if (!empty) return Fail(DV_ERR_LIBRARY, "The folder is not empty.");
    // Deleted only once nothing else was found in the folder, so a refusal because of its contents
    // changes nothing.
    for (const std::string& f : stale) unlink(f.c_str());
  }
  if (rmdir(p.native.c_str()) != 0) return SystemFail(errno, "Removing " + DeviceText(p.realNames));
  // The folder may be indexed itself besides being a name in its parent, so the whole index goes
  // and not one name.
  index_.Clear();
  attributes_.Remove(key);
  // If the current folder is the removed one or lies below it, it moves up to the parent: with
  // \Books\Old current, removing \Books\Old cuts the list to 1 name, \Books.
  if (current_.size() >= p.realNames.size() &&
      std::equal(p.realNames.begin(), p.realNames.end(), current_.begin()))
    current_.resize(p.realNames.size() - 1);
  return Status::Ok();
}

Status Library::Rename(const std::string& path, const std::string& newName, bool folder) {
  ResolvedPath p;
  Status s = ResolveExisting(path, p);
  if (!s.ok()) return s;
  if (folder && !p.isFolder) return Fail(DV_ERR_NOT_A_FOLDER);
  if (!folder && p.isFolder) return NotAFile(DeviceText(p.realNames));
  if (p.realNames.empty()) return Fail(DV_ERR_BAD_PARAMETER, "The root of the Quillet cannot be renamed.");
  if (!IsValidNewName(newName) || IsHiddenName(newName, p.realNames.size() == 1))
    return Fail(DV_ERR_BAD_PARAMETER, "'" + newName + "' is not a valid name.");
  if (attributes_.Get(p.Key()).flags & DV_FLAG_LOCKED)
    return Fail(DV_ERR_LIBRARY, folder ? "The folder is locked." : "The file is locked.");
  std::vector<std::string> target(p.realNames.begin(), p.realNames.end() - 1);
  target.push_back(newName);
  ResolvedPath t;
  // The target is resolved like any other path, so a clash in different case is found: with
  // "b.txt" stored, renaming "a.txt" to "B.TXT" ends in DV_ERR_EXISTS.
  s = ResolvePath(device_.root, target, t, &index_);
  if (!s.ok()) return s;
  // A change of case alone renames the same entry.
  if (t.exists && t.native != p.native) return Fail(DV_ERR_EXISTS);
  const std::string to = p.parent + "/" + newName;
  if (rename(p.native.c_str(), to.c_str()) != 0) return SystemFail(errno, "Renaming " + DeviceText(p.realNames));
  // Renaming a folder changes the native path of everything indexed below it, so the index starts
  // anew.
  index_.Clear();
  std::vector<std::string> newNames = target;
  attributes_.Move(p.Key(), ResolvedPath{to, p.parent, newNames, true, p.isFolder}.Key());
  // Just the renamed name changes: with \Books\Old\One current and "Old" renamed to "New", element
  // 1 is replaced and the current folder becomes \Books\New\One.
  if (current_.size() >= p.realNames.size() && std::equal(p.realNames.begin(), p.realNames.end(), current_.begin()))
    current_[p.realNames.size() - 1] = newName;
  return Status::Ok();
}

Status Library::List(const std::string& path, bool folders, std::vector<std::string>& names) {
  names.clear();
  ResolvedPath p;
  Status s = ResolveOnCard(path, p);
  if (!s.ok()) return s;
  if (!p.exists) return Fail(DV_ERR_FOLDER_NOT_FOUND);
  if (!p.isFolder) return Fail(DV_ERR_NOT_A_FOLDER);
  DIR* dir = opendir(p.native.c_str());
  if (!dir) return SystemFail(errno, "Reading " + DeviceText(p.realNames));
  const bool atRoot = p.realNames.empty();
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || IsHiddenName(name, atRoot)) continue;
    if (name.find_first_of("\r\n") != std::string::npos) continue;  // cannot be listed as a line
    struct stat st {};
    if (lstat((p.native + "/" + name).c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
    // Pipes, sockets and device nodes go into neither list.
    if (folders == S_ISDIR(st.st_mode) && (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode))) names.push_back(name);
  }
  closedir(dir);
  // Names that are equal when folded are ordered by their bytes, so the result does not depend on
  // the order readdir gives.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    std::string fa = FoldName(a), fb = FoldName(b);
    return fa != fb ? fa < fb : a < b;
  });
  // Added after sorting so that they stay in front. The root gets them too, and callers count them
  // with the names.
  if (folders) names.insert(names.begin(), {".", ".."});
  return Status::Ok();
}

Status Library::RemoveFile(const std::string& path) {
  ResolvedPath p;
  Status s = ResolveExisting(path, p);
  if (!s.ok()) return s;
  if (p.isFolder) return NotAFile(DeviceText(p.realNames));
  if (attributes_.Get(p.Key()).flags & DV_FLAG_LOCKED) return Fail(DV_ERR_LIBRARY, "The file is locked.");
  // The size is read before unlink, while there is still a file to ask. `st` starts zeroed, so a
  // failed lstat leaves the usage as it is.
  struct stat st {};
  lstat(p.native.c_str(), &st);
  if (unlink(p.native.c_str()) != 0) return SystemFail(errno, "Removing " + DeviceText(p.realNames));
  index_.Removed(p.parent, p.Name());
  AdjustUsage(-static_cast<int64_t>(st.st_size));
  attributes_.Remove(p.Key());
  return Status::Ok();
}

Status Library::Exists(const std::string& path, int32_t& kind) {
  kind = 0;
  recent_.reset();
  ResolvedPath p;
  Status s = ResolveOnCard(path, p);
  if (!s.ok()) return s;
  // Kept before a missing name is refused, so the next call can reuse "not there" as well. Root,
  // path and current folder are stored with it because the answer holds for them only.
  recent_ = RecentResolution{device_.root, path, current_, p, calls_, std::chrono::steady_clock::now()};
  if (!p.exists) return NotFound(p);
  kind = p.isFolder ? DV_KIND_FOLDER : DV_KIND_FILE;
  return s;
}

// Gives the answer at most once: `recent_` is emptied whether it fits or not. It must come from
// the call just before (kept at count 7, it serves only while `calls_` is 8), be for the same
// root, path text and current folder, and be younger than kMoment, since the card can change in
// between.
bool Library::TakeRecentResolution(const std::string& path, ResolvedPath& out) {
  std::optional<RecentResolution> recent = std::move(recent_);
  recent_.reset();
  if (!recent || recent->call + 1 != calls_ || recent->root != device_.root || recent->path != path ||
      recent->current != current_ ||
      std::chrono::steady_clock::now() - recent->at >= kMoment)
    return false;
  out = std::move(recent->resolved);
  return true;
}

Status Library::IsLocked(const std::string& path, bool& locked) {
  locked = false;
  ResolvedPath p;
  Status s = ResolveExisting(path, p);
  if (s.ok()) locked = (attributes_.Get(p.Key()).flags & DV_FLAG_LOCKED) != 0;
  return s;
}

Status Library::Lock(const std::string& path, bool lock, bool folder) {
  ResolvedPath p;
  Status s = ResolveExisting(path, p);
  if (!s.ok()) return s;
  if (folder && !p.isFolder) return Fail(DV_ERR_NOT_A_FOLDER);
  if (!folder && p.isFolder) return NotAFile(DeviceText(p.realNames));
  if (p.realNames.empty()) return Fail(DV_ERR_BAD_PARAMETER, "The root of the Quillet cannot be locked.");
  StoredAttributes a = attributes_.Get(p.Key());
  a.flags = lock ? (a.flags | DV_FLAG_LOCKED) : (a.flags & ~DV_FLAG_LOCKED);
  // While a batch is open its end flushes the card, this change with it (a
  // note sent and then given its time costs no flush of its own); a change
  // on its own is flushed at once.
  if (!attributes_.Put(p.Key(), a, batch_.Files().empty()))
    return SystemFail(errno ? errno : EIO, "Writing the attributes");
  return Status::Ok();
}

Status Library::GetAttributes(const std::string& path, AttributeValues& values) {
  values = AttributeValues{};
  ResolvedPath p;
  Status s = ResolveExisting(path, p);
  if (!s.ok()) return s;
  struct stat st {};
  if (lstat(p.native.c_str(), &st) != 0) return SystemFail(errno, "Reading " + DeviceText(p.realNames));
  StoredAttributes a = attributes_.Get(p.Key());
  values.flags = a.flags;
  values.size = p.isFolder ? 0 : static_cast<uint64_t>(st.st_size);
  values.modified = static_cast<uint32_t>(st.st_mtime);
  // A stored 0 means that no creation time is known; the time of the last change is given instead.
  values.created = a.created != 0 ? a.created : static_cast<uint32_t>(st.st_mtime);
  values.title = a.title;
  values.extended = a.extended;
  return Status::Ok();
}

Status Library::SetAttributes(const std::string& path, const AttributeValues& values, bool title, bool extended) {
  ResolvedPath p;
  Status s = ResolveExisting(path, p);
  if (!s.ok()) return s;
  if (p.realNames.empty()) return Fail(DV_ERR_BAD_PARAMETER, "The root of the Quillet has no attributes.");
  if (values.modified != 0) {
    struct timespec times[2];
    times[0].tv_nsec = UTIME_OMIT;
    times[0].tv_sec = 0;
    times[1].tv_sec = static_cast<time_t>(values.modified);
    times[1].tv_nsec = 0;
    if (utimensat(AT_FDCWD, p.native.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
      return SystemFail(errno, "Setting the time of " + DeviceText(p.realNames));
  }
  StoredAttributes a = attributes_.Get(p.Key());
  // Flags are replaced, not added: leaving out DV_FLAG_LOCKED unlocks the entry, and bits other
  // than these two are dropped. For `created`, by contrast, 0 keeps what is stored.
  a.flags = values.flags & (DV_FLAG_LOCKED | DV_FLAG_NOTE);
  if (values.created != 0) a.created = values.created;
  if (title) a.title = values.title;
  if (extended) a.extended = values.extended;
  // While a batch is open its end flushes the card, this change with it (a
  // note sent and then given its time costs no flush of its own); a change
  // on its own is flushed at once.
  if (!attributes_.Put(p.Key(), a, batch_.Files().empty()))
    return SystemFail(errno ? errno : EIO, "Writing the attributes");
  return Status::Ok();
}

bool Library::HostSpace(uint64_t& freeBytes) {
  const auto now = std::chrono::steady_clock::now();
  // The kept figure serves only while the batch holds files and for less than kMoment. AdjustUsage
  // corrects it for the library's own changes, but other programs use the disk too.
  if (hostFree_ && !batch_.Files().empty() && now - hostFreeAt_ < kMoment) {
    freeBytes = *hostFree_;
    return true;
  }
  uint64_t total = 0;
  hostFree_.reset();
  if (!VolumeSpace(device_.root, freeBytes, total)) return false;
  hostFree_ = freeBytes;
  hostFreeAt_ = now;
  return true;
}

uint64_t Library::FreeBytes() {
  uint64_t hostFree = 0;
  if (!HostSpace(hostFree)) hostFree = 0;
  if (device_.info.capacityBytes == 0 || usingOutputFolder_) return hostFree;
  if (!usage_) usage_ = MeasureUsage(device_.root);
  // A card filled beyond its capacity has 0 free instead of a huge wrapped number. With capacity
  // 1000, 400 used and 500 free on the host, the card has 600 left but the result is 500.
  uint64_t free = device_.info.capacityBytes > *usage_ ? device_.info.capacityBytes - *usage_ : 0;
  return std::min(free, hostFree);
}

// `delta` is the growth in bytes, negative when a file goes. Both figures stop at 0: with 100
// free, a growth of 150 leaves 0. Subtracting a negative delta wraps in unsigned arithmetic to the
// right sum: 100 free and a delta of -50 give 150.
void Library::AdjustUsage(int64_t delta) {
  if (hostFree_) {
    if (delta > 0 && static_cast<uint64_t>(delta) > *hostFree_) hostFree_ = 0;
    else hostFree_ = *hostFree_ - delta;
  }
  if (!usage_) return;
  if (delta < 0 && static_cast<uint64_t>(-delta) > *usage_) usage_ = 0;
  else usage_ = *usage_ + delta;
}

Status Library::AvailableSpace(uint64_t& freeBytes, uint64_t& totalBytes) {
  freeBytes = totalBytes = 0;
  Status s = RequireCard();
  if (!s.ok()) return s;
  uint64_t hostFree = 0, hostTotal = 0;
  // Read here although FreeBytes reads it again: FreeBytes turns a failure into 0, while here it
  // is reported, and the total is needed for a card without a stated capacity.
  if (!VolumeSpace(device_.root, hostFree, hostTotal)) return SystemFail(errno, "Reading the free space");
  usage_.reset();  // measured afresh: files may have come through the PC's own file system
  hostFree_.reset();
  freeBytes = FreeBytes();
  totalBytes = device_.info.capacityBytes != 0 ? device_.info.capacityBytes : hostTotal;
  return Status::Ok();
}

Status Library::CanBeFiltered(const std::string& pcPath, bool ranged) {
  if (!initialized_) return Fail(DV_ERR_NOT_INITIALIZED);
  // The name decides before the file is looked at: the send asks first
  // whether a file takes a range, and most do not.
  FileKind kind = KindOfFile(pcPath);
  // Unsupported kinds go on to the checks below, so a missing file or a folder is named as such
  // before its kind is refused.
  if (ranged && kind != FileKind::Audio && kind != FileKind::ProtectedAudio && kind != FileKind::Unsupported)
    return Fail(DV_ERR_LIBRARY, "The file '" + pcPath + "' is sent without a range.");
  struct stat st {};
  if (stat(pcPath.c_str(), &st) != 0) return Fail(DV_ERR_LIBRARY, "The file '" + pcPath + "' was not found.");
  if (S_ISDIR(st.st_mode)) return NotAFile(pcPath);
  if (kind == FileKind::Unsupported)
    return CannotBeSent(pcPath);
  return Status::Ok();
}

Status Library::DefaultFileTitle(const std::string& pcPath, std::string& title) {
  title.clear();
  if (!initialized_) return Fail(DV_ERR_NOT_INITIALIZED);
  if (!platform::IsRegularFile(pcPath)) return Fail(DV_ERR_LIBRARY, "The file '" + pcPath + "' was not found.");
  title = DefaultTitle(pcPath, FileNameAsTitle());
  return Status::Ok();
}

Status Library::SetOutputFolder(const std::string& folder) {
  if (!initialized_) return Fail(DV_ERR_NOT_INITIALIZED);
  if (!folder.empty() && !platform::IsDirectory(folder))
    return Fail(DV_ERR_FOLDER_NOT_FOUND, "Folder not found: " + folder);
  // Let go before the new folder is set: RequireCard takes up `outputFolder_` only while
  // `usingOutputFolder_` is false, and would otherwise stay with the former one.
  if (usingOutputFolder_) ForgetDevice();
  outputFolder_ = folder.empty() ? std::string() : CanonicalFolder(folder);
  return Status::Ok();
}

Status Library::DeviceInfo(std::string& version, uint32_t& serial) {
  Status s = RequireCard();
  if (!s.ok()) return s;
  // Read afresh: a firmware update changes it between attachments.
  CardInfo info;
  if (!ReadCardInfo(device_.root, info)) return Fail(DV_ERR_NOT_CONNECTED);
  version = info.firmware;
  serial = info.serial;
  return Status::Ok();
}

Status Library::UpdateDevice(const std::string& firmwarePath) {
  Status s = RequireCard();
  if (!s.ok()) return s;
  std::string version;
  if (!ReadFirmwareVersion(firmwarePath, version))
    return Fail(DV_ERR_LIBRARY, "'" + firmwarePath + "' is not a Quillet firmware file.");
  WriteContext context;
  context.cardRoot = device_.root;
  context.cardLink = device_.link;
  CardWriter writer(context);
  const std::string pending = PendingFirmwarePath(device_.root);
  s = writer.Open(MetaFolder(device_.root), pending.substr(pending.find_last_of('/') + 1));
  // Copies the whole file: from 0, with no limit on the length. Each step runs only if the one
  // before succeeded, so an incomplete copy does not reach Commit.
  if (s.ok()) s = CopyFileRange(firmwarePath, 0, UINT64_MAX, writer);
  if (s.ok()) s = writer.Commit();
  // The firmware is installed when the card is unplugged: it must be on the
  // medium before this returns.
  if (s.ok()) s = FlushFileSystem(device_.root);
  // Asked whatever the outcome, and only after the last use of `device_.root`, which ForgetDevice
  // empties.
  if (writer.CardRemoved()) ForgetDevice();
  return s;
}

// Goes through RemoveFile where it can, so index, usage and attributes lose the file too: below
// the root /mnt/q, /mnt/q/Music/a.mp3 becomes \Music\a.mp3. For an output folder, or when
// RemoveFile refuses, as for a locked file, plain unlink is used.
bool Library::RemoveBadCopy(const std::string& cardPath) {
  const std::string prefix = device_.root + "/";
  if (!usingOutputFolder_ && device_.handle != 0 && cardPath.rfind(prefix, 0) == 0) {
    std::string devicePath = "\\" + cardPath.substr(prefix.size());
    std::replace(devicePath.begin(), devicePath.end(), '/', '\\');
    recent_.reset();
    if (RemoveFile(devicePath).ok()) return true;
  }
  return unlink(cardPath.c_str()) == 0;
}

Status Library::ConfirmBatch(bool verify, std::vector<std::string>& unconfirmed) {
  unconfirmed.clear();
  if (!initialized_) return Fail(DV_ERR_NOT_INITIALIZED);
  // Taken out and cleared at once: the batch is over whatever comes of it, and a second call
  // starts without files.
  BatchRecord batch = std::move(batch_);
  batch_.Clear();
  index_.Clear();
  readings_ = BatchReadings{};
  attributes_.CloseLog();
  auto noneConfirmed = [&](Status s) {
    for (const BatchFile& f : batch.Files()) unconfirmed.push_back(f.pcPath);
    return s;
  };
  const Status gone =
      Fail(DV_ERR_NOT_CONNECTED, "The Quillet was disconnected before the files sent to it were stored on it.");
  if (batch.CardLost()) return noneConfirmed(gone);
  if (device_.handle == 0 && !usingOutputFolder_) return batch.Files().empty() ? Status::Ok() : noneConfirmed(gone);
  if (!usingOutputFolder_) {
    if (device_.simulated) {
      Faults faults = ReadFaults(device_.root);
      // The simulated fault works once: it is switched off on the card before the link goes, and
      // the handle check below is left to notice the removal.
      if (faults.removeBeforeFlush) {
        faults.removeBeforeFlush = false;
        WriteFaults(device_.root, faults);
        unlink(device_.link.c_str());
      }
    }
    if (CurrentHandle(device_) != device_.handle) {
      ForgetDevice();
      return noneConfirmed(gone);
    }
  }
  Status s = FlushFileSystem(device_.root);
  // A card pulled during the flush may not have taken all of it.
  if (s.ok() && !usingOutputFolder_ && CurrentHandle(device_) != device_.handle) {
    ForgetDevice();
    s = gone;
  }
  if (!s.ok()) return noneConfirmed(s);
  if (!verify) return Status::Ok();
  uint64_t total = 0, before = 0;
  for (const BatchFile& f : batch.Files()) total += f.length;
  // Returns false to stop. The callback takes 32-bit numbers, so both are halved until the total
  // fits: 3221225472 of 6442450944 bytes become 805306368 of 1610612736, still one half.
  auto progress = [&](uint64_t doneInFile) {
    if (!callback_) return true;
    uint64_t done = before + doneInFile, all = total;
    while (all > static_cast<uint64_t>(INT32_MAX)) {
      all >>= 1;
      done >>= 1;
    }
    return callback_(DV_PHASE_VERIFY, 0, static_cast<int32_t>(std::min(done, all)), static_cast<int32_t>(all), 0) == 0;
  };
  std::string first;
  bool cancelled = false;
  for (const BatchFile& f : batch.Files()) {
    // Once cancelled, the files not read stay unconfirmed.
    bool copyBad = false;
    std::string why = cancelled ? std::string("not checked") : VerifyCopy(f, progress, cancelled, copyBad);
    // Counted for a failed or skipped file too, so the progress of the next one starts where this
    // one ends.
    before += f.length;
    if (why.empty()) continue;
    // A bad copy must not be played as if it were whole: it leaves the card.
    if (copyBad && RemoveBadCopy(f.cardPath)) why += " It was removed from the Quillet.";
    unconfirmed.push_back(f.pcPath);
    if (first.empty()) first = why;
  }
  // A cancel outranks bad copies found before it; the paths of both are in `unconfirmed` already.
  if (cancelled) return Fail(DV_ERR_CANCELLED);
  if (unconfirmed.empty()) return Status::Ok();
  if (unconfirmed.size() > 1) first += " " + std::to_string(unconfirmed.size() - 1) + " more files were not confirmed.";
  return Fail(DV_ERR_LIBRARY, first);
}

}  // namespace dvlink
