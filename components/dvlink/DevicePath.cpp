/*
 * Turns path texts for the card into names and finds those names on the card without regard to
 * case. SplitDevicePath breaks a text into checked names, starting from the current folder when
 * the text is relative; ResolvePath then walks them down from the root through FindEntry and
 * gathers stored spelling, native path and parent. FoldName gives the form in which names are
 * compared. An optional FolderIndex saves repeated directory reads: it uses a listing only while
 * the folder's inode and modification time are unchanged, and Added and Removed keep it usable
 * after the program's own changes.
 */
#include "DevicePath.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

#include "card/CardInfo.h"

namespace dvlink {

// Lowers A to Z and the accented Latin-1 capitals in UTF-8 and leaves other bytes alone, so the
// length never changes: C3 89 (É) becomes C3 A9 (é).
std::string FoldName(std::string_view name) {
  std::string out(name);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 'A' && c <= 'Z') {
      out[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < out.size()) {
      // U+00C0 .. U+00DE (but not U+00D7, the multiplication sign) are the
      // capitals of U+00E0 .. U+00FE; their second bytes differ by 0x20.
      unsigned char d = static_cast<unsigned char>(out[i + 1]);
      if (d >= 0x80 && d <= 0x9E && d != 0x97) out[i + 1] = static_cast<char>(d + 0x20);
      ++i;
    }
  }
  return out;
}

// Temporary names are hidden in every folder, the meta folder only at the root. The name is folded
// before the comparison, so the constant itself must be in folded form.
bool IsHiddenName(std::string_view name, bool atRoot) {
  if (name.rfind(kTempPrefix, 0) == 0) return true;
  return atRoot && FoldName(name) == kMetaFolderName;
}

bool IsValidNewName(std::string_view name) {
  // The limit of 255 counts bytes, not characters, so accented letters use up more of it.
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 32 || c == 127) return false;
    if (std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) return false;
  }
  return true;
}

Status SplitDevicePath(std::string_view path, const std::string& rootText,
                       const std::vector<std::string>& current, std::vector<std::string>& names) {
  names.clear();
  bool absolute = false;
  // The root text counts only when the path ends or a separator follows it; a longer name that
  // merely begins with the same letters stays relative.
  if (!rootText.empty() && path.substr(0, rootText.size()) == rootText &&
      (path.size() == rootText.size() || path[rootText.size()] == '\\' || path[rootText.size()] == '/')) {
    path.remove_prefix(rootText.size());
    absolute = true;
  } else if (!path.empty() && (path[0] == '\\' || path[0] == '/')) {
    absolute = true;
  }
  if (!absolute) names = current;
  size_t pos = 0;
  // `pos` may equal the size after a trailing separator; that yields an empty name, which is
  // skipped like the one before a leading separator. So "\a\\b\" gives just a and b.
  while (pos <= path.size()) {
    size_t end = path.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view name = path.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty() || name == ".") continue;
    if (name == "..") return Fail(DV_ERR_BAD_PARAMETER, "The path leads outside the Quillet.");
    for (unsigned char c : name)
      if (c < 32) return Fail(DV_ERR_BAD_PARAMETER, "The path holds a control character.");
    // An empty `names` means this name would lie at the root, which also holds for a relative path
    // when the current folder is the root.
    if (IsHiddenName(name, names.empty())) return Fail(DV_ERR_BAD_PARAMETER, "The name is reserved by the device.");
    names.emplace_back(name);
  }
  return Status::Ok();
}

// Built from the stored spellings, so paths that differ only in case share one key once the
// entries exist. The root's key is empty.
std::string ResolvedPath::Key() const {
  std::string key;
  for (const std::string& n : realNames) {
    if (!key.empty()) key += '\\';
    key += n;
  }
  return key;
}

std::string DeviceText(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += "\\" + n;
  return text.empty() ? "\\" : text;
}

// Takes the folder's new time and inode after a change, so it must run once the change is on disk.
// If the folder is gone, the entry is erased and `f` no longer refers to anything; callers must
// not touch it afterwards.
void FolderIndex::Remember(const std::string& folder, Folder& f) {
  struct stat st {};
  if (stat(folder.c_str(), &st) == 0) {
    f.changed = st.st_mtim;
    f.inode = st.st_ino;
  } else {
    folders_.erase(folder);
  }
}

std::string FolderIndex::Find(const std::string& folder, const std::string& name) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return {};
  auto it = folders_.find(folder);
  const bool current = it != folders_.end() && it->second.inode == st.st_ino &&
                       it->second.changed.tv_sec == st.st_mtim.tv_sec &&
                       it->second.changed.tv_nsec == st.st_mtim.tv_nsec;
  if (!current) {
    Folder f;
    // These facts were taken before the listing is read, so a change during the reading gives the
    // folder a later time and the next Find reads it again.
    f.changed = st.st_mtim;
    f.inode = st.st_ino;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    while (dirent* e = readdir(dir)) f.names.emplace(FoldName(e->d_name), e->d_name);
    closedir(dir);
    it = folders_.insert_or_assign(folder, std::move(f)).first;
  }
  auto found = it->second.names.find(FoldName(name));
  return found == it->second.names.end() ? std::string() : found->second;
}

void FolderIndex::Added(const std::string& folder, const std::string& name) {
  auto it = folders_.find(folder);
  // A folder not listed yet needs no update; the next Find reads it whole.
  if (it == folders_.end()) return;
  it->second.names.insert_or_assign(FoldName(name), name);
  Remember(folder, it->second);
}

void FolderIndex::Removed(const std::string& folder, const std::string& name) {
  auto it = folders_.find(folder);
  if (it == folders_.end()) return;
  it->second.names.erase(FoldName(name));
  Remember(folder, it->second);
}

namespace {

// The stored name in `folder` that matches `name`: the exact name first, then
// one that differs only in case. Empty when there is none.
std::string FindEntry(const std::string& folder, const std::string& name, struct stat& st, int& err,
                      FolderIndex* index) {
  err = 0;
  std::string exact = folder + "/" + name;
  if (lstat(exact.c_str(), &st) == 0) return name;
  // Only a missing name leads on to the search by case; other errors go back through `err`, so
  // that they are not taken for a free name.
  if (errno != ENOENT) {
    err = errno;
    return {};
  }
  std::string found;
  if (index) {
    found = index->Find(folder, name);
  } else if (DIR* dir = opendir(folder.c_str())) {
    const std::string folded = FoldName(name);
    while (dirent* e = readdir(dir)) {
      if (FoldName(e->d_name) == folded) {
        found = e->d_name;
        break;
      }
    }
    closedir(dir);
  }
  // Fills `st` for the spelling that was found; an entry that vanished in between counts as not
  // found.
  if (!found.empty() && lstat((folder + "/" + found).c_str(), &st) != 0) found.clear();
  return found;
}

}  // namespace

Status ResolvePath(const std::string& root, const std::vector<std::string>& names, ResolvedPath& out,
                   FolderIndex* index) {
  out = ResolvedPath{};
  out.native = root;
  out.parent = root;
  out.exists = true;
  out.isFolder = true;
  for (size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    struct stat st {};
    int err = 0;
    std::string real = FindEntry(out.native, names[i], st, err, index);
    out.parent = out.native;
    if (real.empty()) {
      if (err != 0) return SystemFail(err, "Reading " + DeviceText(names));
      // Only the last name may be missing, so a new file or folder can be resolved before it is
      // made. With Music stored and names music, a.mp3, `native` ends in /Music/a.mp3, `parent` in
      // /Music, and `exists` is false.
      if (!last) return Fail(DV_ERR_FOLDER_NOT_FOUND);
      out.realNames.push_back(names[i]);
      out.native += "/" + names[i];
      out.exists = false;
      out.isFolder = false;
      return Status::Ok();
    }
    // FindEntry uses lstat, so `st` describes the link itself and not its target; the last name is
    // refused too if it is a link.
    if (S_ISLNK(st.st_mode)) return Fail(DV_ERR_BAD_PARAMETER, "Links on the card are not followed.");
    out.realNames.push_back(real);
    out.native += "/" + real;
    out.isFolder = S_ISDIR(st.st_mode);
    if (!last && !out.isFolder) return Fail(DV_ERR_FOLDER_NOT_FOUND);
  }
  return Status::Ok();
}

}  // namespace dvlink
