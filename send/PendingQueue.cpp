/*
 * Keeps files that wait to be sent as a plain folder tree and turns that tree back into a list. A
 * caller makes the destination with MakePendingFolders and then fills it with CopyIntoQueue, which
 * does not create it. ListQueue walks the same tree, and RemoveQueuedItem takes one of its items
 * back out. Nothing is held in memory between calls, so each one reads the disk afresh. The walks
 * use lstat, which makes a link to a folder a plain entry rather than something to enter.
 */
#include "send/PendingQueue.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/FileWrite.h"
#include "platform/TextPath.h"

namespace send {
namespace fs = std::filesystem;

namespace {

bool IsRealFolder(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ErrorText(int code) { return std::strerror(code); }

}  // namespace

bool PendingSubfolder(const std::string& deviceFolder, std::string& subfolder) {
  subfolder.clear();
  std::string text = deviceFolder;
  std::replace(text.begin(), text.end(), '/', '\\');
  size_t pos = 0;
  // The bound is <= so that the last step can stand at text.size(), where the level is empty.
  // "\Books\\Fiction/" splits into "", "Books", "", "Fiction" and "", which gives "Books/Fiction".
  while (pos <= text.size()) {
    size_t next = text.find('\\', pos);
    if (next == std::string::npos) next = text.size();
    std::string level = text.substr(pos, next - pos);
    pos = next + 1;
    if (level.empty()) continue;  // leading, trailing and doubled "\"
    if (level == "." || level == "..") {
      subfolder.clear();
      return false;
    }
    if (!subfolder.empty()) subfolder += '/';
    subfolder += level;
  }
  return true;
}

bool MakePendingFolders(const std::string& pending, const std::string& deviceFolder) {
  std::string sub;
  if (!PendingSubfolder(deviceFolder, sub)) return false;
  std::string path = pending;
  size_t pos = 0;
  while (pos < sub.size()) {
    size_t next = sub.find('/', pos);
    if (next == std::string::npos) next = sub.size();
    path += "/" + sub.substr(pos, next - pos);
    pos = next + 1;
    // A link is not followed: the queue never writes outside its own tree.
    if (IsRealFolder(path)) continue;
    // A link or a file of this name makes mkdir fail, which ends the walk. Levels made before that
    // stay, and `pending` itself must already exist for a level to be made.
    if (mkdir(path.c_str(), 0700) != 0) return false;
  }
  return true;
}

bool CopyIntoQueue(const std::string& source, const std::string& folder, const std::string& workFolder,
                   std::string& error) {
  error.clear();
  // Without O_NONBLOCK, opening a named pipe that has no writer would hang here, before fstat can
  // turn it down.
  int in = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    error = ErrorText(errno);
    return false;
  }
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "it is a folder" : "it is not a regular file";
    close(in);
    return false;
  }
  if (mkdir(workFolder.c_str(), 0700) != 0 && errno != EEXIST) {
    error = ErrorText(errno);
    close(in);
    return false;
  }
  std::string temp = workFolder + "/copy-XXXXXX";
  int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) {
    error = ErrorText(errno);
    close(in);
    return false;
  }
  bool ok = true;
  static constexpr size_t kChunk = 1 << 16;
  std::vector<char> buffer(kChunk);
  for (;;) {
    ssize_t n = read(in, buffer.data(), kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || (n > 0 && !platform::WriteAll(out, buffer.data(), static_cast<size_t>(n)))) {
      ok = false;
      break;
    }
    if (n == 0) break;
  }
  // The owner may always change or delete a queued copy; others get what the source gave them.
  if (ok) ok = fchmod(out, (st.st_mode & 0755) | S_IRUSR | S_IWUSR) == 0;
  if (ok) ok = fsync(out) == 0;
  // The calls below may change errno, so the reason for a failure is kept first.
  int saved = errno;
  if (close(out) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  close(in);
  std::string target = folder + "/" + platform::NativeNamePart(source);
  // rename replaces an earlier copy in one step, so that copy stays whole until the new one is
  // complete. It fails when a folder has the name.
  if (ok && rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    error = ErrorText(saved);
    return false;
  }
  return true;
}

void ClearFolderTree(const std::string& folder, bool deleteFiles) {
  // FolderEntries returns a finished list, so deleting does not disturb a directory walk in
  // progress. Trees are emptied from the bottom up, since rmdir takes only empty folders.
  for (const std::string& name : FolderEntries(folder)) {
    std::string path = folder + "/" + name;
    if (IsRealFolder(path)) {
      ClearFolderTree(path, deleteFiles);
      rmdir(path.c_str());  // fails quietly while unsent copies are inside
    } else if (deleteFiles) {
      unlink(path.c_str());
    }
  }
}

// An empty subfolder counts as an entry too; a folder that cannot be read counts as empty.
bool HasQueuedEntries(const std::string& pending) {
  std::error_code ec;
  fs::directory_iterator it(pending, ec);
  return !ec && it != fs::directory_iterator();
}

bool IsBooksFolderName(const std::string& name) { return platform::EqualsNoCase(name, "DTBS"); }

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // An error ends the walk quietly: a folder that cannot be opened gives no names, and one that
  // fails midway gives those read so far.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

void ListFiles(const std::string& folder, const std::string& shownPrefix, std::vector<QueuedItem>& out) {
  for (const std::string& name : FolderEntries(folder)) {
    std::string path = folder + "/" + name;
    if (IsRealFolder(path)) ListFiles(path, shownPrefix + name + "\\", out);
    else out.push_back({path, shownPrefix + name, false});
  }
}

}  // namespace

std::vector<QueuedItem> ListQueue(const std::string& pending) {
  std::vector<QueuedItem> books, files;
  for (const std::string& name : FolderEntries(pending)) {
    std::string path = pending + "/" + name;
    if (IsBooksFolderName(name) && IsRealFolder(path)) {
      for (const std::string& book : FolderEntries(path)) {
        if (IsRealFolder(path + "/" + book)) books.push_back({path + "/" + book, "Talking book: " + book, true});
      }
    } else if (IsRealFolder(path)) {
      ListFiles(path, name + "\\", files);
    } else {
      files.push_back({path, name, false});
    }
  }
  files.insert(files.end(), books.begin(), books.end());
  return files;
}

bool RemoveQueuedItem(const std::string& pending, const QueuedItem& item) {
  // Only what lies inside the pending folder is ever removed.
  if (item.path.size() <= pending.size() + 1 || item.path.compare(0, pending.size() + 1, pending + "/") != 0 ||
      item.path.find("/../") != std::string::npos) {
    return false;
  }
  bool removed;
  if (item.book && IsRealFolder(item.path)) {
    ClearFolderTree(item.path, true);
    removed = rmdir(item.path.c_str()) == 0;
  } else {
    removed = unlink(item.path.c_str()) == 0;
  }
  if (!removed) return false;
  // The folders it leaves empty go with it.
  for (std::string parent = fs::path(item.path).parent_path().string(); parent.size() > pending.size();
       parent = fs::path(parent).parent_path().string()) {
    // Climbs from the deepest folder and stops at the first one that still holds something. With
    // pending "/q" and the item "/q/A/B/x.txt" it tries "/q/A/B", then "/q/A"; "/q" is no longer
    // than `pending`, so the loop ends there.
    if (rmdir(parent.c_str()) != 0) break;
  }
  return true;
}

std::string QueueEndText(int queued, int total) {
  auto files = [](int n) { return std::to_string(n) + (n == 1 ? " file." : " files."); };
  if (queued == 0) return "No file was queued.";
  // substr drops the full stop of files() so that the sentence can go on: 3 of 3 begins "Queued 3
  // files for when", while 2 of 5 gives "Queued 2 of 5 files."
  if (queued == total) return "Queued " + files(total).substr(0, files(total).size() - 1) + " for when the Quillet is connected.";
  return "Queued " + std::to_string(queued) + " of " + files(total);
}

}  // namespace send
