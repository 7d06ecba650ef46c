/*
 * Translates between device paths and native paths, reads file times for the comparison and writes
 * copies to the PC. NativeNoteTimes answers the comparison from a FolderScanner, which lists a
 * folder on first use and afterwards replies from memory, so one object shows one state of the
 * disk and a new comparison needs a new object. Device names are matched level by level against
 * these listings, which yields the spelling on the card. WritePcCopy builds a temporary file
 * beside the destination and renames it at the end; KeptVersionName finds the name for a second
 * version.
 */
#include "notes/NoteFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "core/DevicePaths.h"
#include "platform/FileWrite.h"
#include "platform/TextPath.h"

namespace notes {
namespace {

constexpr const char* kNotes = "NOTES";

// Empty pieces are left out, so "\a\\b\" gives "a" and "b".
std::vector<std::string> SplitDevice(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\\', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) parts.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Owns one descriptor and closes it on every way out of a function. It cannot be copied, since two
// owners would close the same number twice. After release() the caller has to close the
// descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// "/a.txt" gives "/", and a bare "a.txt" gives "." so that the result can always be opened as a
// folder.
std::string FolderOfNative(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool IsSyncIdFile(const std::string& folder, const std::string& name) {
  return platform::EqualsNoCase(core::JoinPath(folder, ""), "\\NOTES") && platform::EqualsNoCase(name, kSyncIdName);
}

std::string NotesFolderOf(const std::string& deviceRoot) { return core::JoinPath(deviceRoot, "\\NOTES"); }

std::string DevicePathOf(const std::string& deviceRoot, const NoteSyncEntry& entry) {
  std::string folder = NotesFolderOf(deviceRoot);
  if (!entry.subfolder.empty()) folder = core::JoinPath(folder, entry.subfolder);
  return core::JoinPath(folder, entry.name);
}

std::optional<std::string> SubfolderOf(const std::string& deviceRoot, const std::string& devicePath) {
  // The closing "\" keeps a sibling such as "NOTES2" from matching, and the size test below shuts
  // out the NOTES folder itself.
  std::string notes = NotesFolderOf(deviceRoot) + "\\";
  if (devicePath.size() <= notes.size() || !platform::EqualsNoCase(devicePath.substr(0, notes.size()), notes)) {
    return std::nullopt;
  }
  std::string rest = devicePath.substr(notes.size());
  size_t last = rest.find_last_of('\\');
  if (last == std::string::npos) return std::string();
  // "a\\b\\" pieces are joined back with single "\".
  std::string sub;
  for (const std::string& part : SplitDevice(rest.substr(0, last))) sub += (sub.empty() ? "" : "\\") + part;
  return sub;
}

std::string DeviceNameOf(const std::string& devicePath) {
  size_t last = devicePath.find_last_of('\\');
  return last == std::string::npos ? devicePath : devicePath.substr(last + 1);
}

const FolderScanner::Folder& FolderScanner::Scan(const std::string& nativeFolder, bool caseless, bool followLinks) {
  // The two modes are part of the key because they change the contents: "cf/home/a" and
  // "in/home/a" are separate listings of the same folder.
  std::string key = std::string(caseless ? "i" : "c") + (followLinks ? "f" : "n") + nativeFolder;
  auto [it, added] = folders_.try_emplace(key);
  Folder& folder = it->second;
  // A failed listing is remembered too and not tried again. References handed out earlier stay
  // valid when more folders are added, because unordered_map does not move its elements.
  if (!added) return folder;
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  int fd = open(nativeFolder.c_str(), flags);
  if (fd < 0) {
    // These errors mean that no such folder exists, or that a link stands there which may not be
    // followed. Any other error, such as a refused permission, leaves `missing` false; the callers
    // then report Unknown, and CompareEntries keeps the pair instead of forgetting it.
    folder.missing = errno == ENOENT || errno == ENOTDIR || errno == ELOOP;
    return folder;
  }
  DIR* dir = fdopendir(fd);
  if (!dir) {
    // fdopendir takes the descriptor over only when it succeeds; after that closedir closes it.
    close(fd);
    return folder;
  }
  folder.readable = true;
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // An entry that cannot be examined is left out, so with links followed a dangling link counts
    // as missing.
    if (fstatat(dirfd(dir), d->d_name, &st, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) != 0) continue;
    ++timesRead_;
    Item item;
    item.name = name;
    item.time = static_cast<uint32_t>(st.st_mtime);
    item.file = S_ISREG(st.st_mode);
    item.folder = S_ISDIR(st.st_mode);
    // Of two names that differ only in case, a caseless listing keeps the one read first.
    folder.items.emplace(caseless ? platform::ToLowerAscii(name) : name, std::move(item));
  }
  closedir(dir);
  return folder;
}

const FolderScanner::Item* FolderScanner::Find(const std::string& nativeFolder, const std::string& name, bool caseless,
                                               bool followLinks) {
  const Folder& folder = Scan(nativeFolder, caseless, followLinks);
  auto it = folder.items.find(caseless ? platform::ToLowerAscii(name) : name);
  return it == folder.items.end() ? nullptr : &it->second;
}

FileState NativeNoteTimes::PcFile(const NoteSyncEntry& entry) {
  const FolderScanner::Folder& folder = scanner_.Scan(entry.pcFolder, false, true);
  if (!folder.readable) return {folder.missing ? FileState::Missing : FileState::Unknown, 0};
  auto it = folder.items.find(entry.name);
  if (it == folder.items.end() || !it->second.file) return {FileState::Missing, 0};
  return {FileState::Present, it->second.time};
}

// Walks down from the card root, taking each level's real spelling from its parent's listing:
// "a\b" may become "<root>/Notes/A/b". The last folder is found but not listed here, so its
// readability is for the caller to check. `missing` tells an absent level from one that could not
// be read.
std::optional<std::string> NativeNoteTimes::DeviceFolder(const std::string& subfolder, bool& missing) {
  missing = false;
  std::vector<std::string> levels{kNotes};
  for (std::string& part : SplitDevice(subfolder)) levels.push_back(std::move(part));
  std::string native = cardRoot_;
  for (const std::string& level : levels) {
    const FolderScanner::Folder& folder = scanner_.Scan(native, true, false);
    if (!folder.readable) {
      missing = folder.missing;
      return std::nullopt;
    }
    auto it = folder.items.find(platform::ToLowerAscii(level));
    if (it == folder.items.end() || !it->second.folder) {
      missing = true;
      return std::nullopt;
    }
    native = platform::JoinNative(native, it->second.name);
  }
  return native;
}

FileState NativeNoteTimes::DeviceFile(const NoteSyncEntry& entry) {
  bool missing = false;
  auto folder = DeviceFolder(entry.subfolder, missing);
  if (!folder) return {missing ? FileState::Missing : FileState::Unknown, 0};
  const FolderScanner::Folder& scan = scanner_.Scan(*folder, true, false);
  if (!scan.readable) return {scan.missing ? FileState::Missing : FileState::Unknown, 0};
  auto it = scan.items.find(platform::ToLowerAscii(entry.name));
  if (it == scan.items.end() || !it->second.file) return {FileState::Missing, 0};
  return {FileState::Present, it->second.time};
}

// Uses the same listings as DeviceFile, so after a comparison it gives the path as it was seen
// then, without reading the folders again.
std::string NativeNoteTimes::DeviceNativePath(const NoteSyncEntry& entry) {
  bool missing = false;
  auto folder = DeviceFolder(entry.subfolder, missing);
  if (!folder) return {};
  const FolderScanner::Item* item = scanner_.Find(*folder, entry.name, true, false);
  return item && item->file ? platform::JoinNative(*folder, item->name) : std::string();
}

std::string NativePathOfDeviceFile(const std::string& deviceRoot, const std::string& devicePath) {
  if (deviceRoot.empty() || devicePath.size() <= deviceRoot.size() ||
      devicePath.compare(0, deviceRoot.size(), deviceRoot) != 0) {
    return {};
  }
  std::vector<std::string> names = SplitDevice(devicePath.substr(deviceRoot.size()));
  if (names.empty()) return {};
  // A scanner of its own makes every call look at the disk afresh.
  FolderScanner scanner;
  std::string native = deviceRoot;
  for (size_t i = 0; i < names.size(); ++i) {
    // Refuses "..", "/" and the like before the name is looked up. Every level but the last must
    // be a folder, and the last a regular file.
    if (!IsSafeDeviceName(names[i])) return {};
    const FolderScanner::Item* item = scanner.Find(native, names[i], true, false);
    const bool last = i + 1 == names.size();
    if (!item || (last ? !item->file : !item->folder)) return {};
    native = platform::JoinNative(native, item->name);
  }
  return native;
}

std::optional<uint32_t> PcFileTime(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<uint32_t>(st.st_mtime);
}

bool SetPcFileTime(const std::string& path, uint32_t time) {
  struct timespec times[2];
  times[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is; only the last-write time is set.
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(time);
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool WritePcCopy(const std::string& source, const std::string& destination, uint32_t time, bool sourceOnCard,
                 bool replace) {
  // O_NONBLOCK keeps the open from hanging on a named pipe. The type is then checked on the open
  // descriptor, so the file that was checked is the file that is read.
  Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (sourceOnCard ? O_NOFOLLOW : 0)));
  if (in.get() < 0) return false;
  struct stat st {};
  if (fstat(in.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint32_t stamp = time != 0 ? time : static_cast<uint32_t>(st.st_mtime);

  const std::string folder = FolderOfNative(destination);
  // The temporary file lies in the destination's folder because a rename cannot cross file
  // systems.
  std::string temp = platform::JoinNative(folder, "." + platform::NativeNamePart(destination) + ".qltmp-XXXXXX");
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  Fd out(mkostemp(name.data(), O_CLOEXEC));
  if (out.get() < 0) return false;
  // mkostemp has replaced the X's in the buffer; the real name is needed for the rename and the
  // unlink.
  temp.assign(name.data());
  bool ok = true;
  std::vector<char> buffer(64 * 1024);
  while (ok) {
    ssize_t n = read(in.get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    ok = platform::WriteAll(out.get(), buffer.data(), static_cast<size_t>(n));
  }
  // The owner may always write the copy (a read-only note on the card stays
  // editable on the PC); the others get what the user's umask gives.
  mode_t mask = umask(0);
  // The umask can only be read by setting it, so it is put back at once. mkostemp creates the file
  // with mode 0600; with a umask of 022 the next line makes it 0644.
  umask(mask);
  ok = ok && fchmod(out.get(), 0666 & ~mask & 07777) == 0;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = static_cast<time_t>(stamp);
  times[1].tv_nsec = 0;
  // The time is set after the last write, since a write would change it again.
  ok = ok && fsync(out.get()) == 0 && futimens(out.get(), times) == 0;
  // The close stands first so that it runs even when an earlier step failed. An error it reports
  // fails the copy too.
  ok = close(out.release()) == 0 && ok;
  // A kept version never takes the place of a file that appeared meanwhile.
  if (ok) ok = (replace ? rename(temp.c_str(), destination.c_str())
                        : renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE)) == 0;
  // Up to here only the temporary file was touched, so removing it undoes everything.
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // The rename itself lasts once the folder is flushed.
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The copy is already in place, so a failure to flush the folder does not count as a failed
  // copy.
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

std::string KeptVersionName(const std::string& path, const std::string& label) {
  const std::string folder = FolderOfNative(path);
  const std::string name = platform::NativeNamePart(path);
  size_t dot = name.find_last_of('.');
  // A dot in first place starts a hidden name, not an extension: ".profile" becomes ".profile (PC
  // copy)", while "a.tar.gz" becomes "a.tar (PC copy).gz".
  std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
  for (int n = 1; n < 1000; ++n) {
    std::string candidate =
        platform::JoinNative(folder, stem + " (" + label + (n > 1 ? " " + std::to_string(n) : "") + ")" + ext);
    struct stat st {};
    // lstat makes a dangling link count as taken, and only ENOENT proves a name free. The name is
    // not reserved: a file may still appear there before the copy, which is why WritePcCopy can be
    // told not to replace.
    if (lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
  }
  return {};
}

}  // namespace notes
