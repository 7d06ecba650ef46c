/*
 * Reads, replaces and removes small files by path, and clears away folders left empty. Functions
 * that can fail report it by their result and leave it to the caller to decide whose file it is,
 * with IsOurs as the test for that.
 */
#include "shell/ShellFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileWrite.h"
#include "platform/Folders.h"
#include "shell/EntryText.h"

namespace shell {

namespace fs = std::filesystem;

bool ReadSmallFile(const std::string& path, std::string& text) {
  constexpr off_t kLimit = 4 << 20;
  // Non-blocking, so that opening a named pipe cannot hang before the check below refuses it.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kLimit) {
    close(fd);
    return false;
  }
  std::string data;
  char buf[16384];
  ssize_t got;
  while ((got = read(fd, buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR)) {
    if (got > 0) data.append(buf, static_cast<size_t>(got));
    // The file may have grown since its size was checked; exactly 4 MiB still passes, one byte
    // more does not.
    if (data.size() > static_cast<size_t>(kLimit)) break;
  }
  close(fd);
  if (got < 0 || data.size() > static_cast<size_t>(kLimit)) return false;
  text = std::move(data);
  return true;
}

bool ReplaceFile(const std::string& path, const std::string& content, mode_t mode) {
  std::error_code ec;
  std::string target = path;
  if (fs::is_symlink(path, ec)) {
    // Renaming over the link itself would replace it with a plain file. The weak form also accepts
    // a target that does not exist yet.
    fs::path resolved = fs::weakly_canonical(path, ec);
    if (ec) return false;
    target = resolved.string();
  }
  std::string folder = fs::path(target).parent_path().string();
  if (!platform::MakeFolders(folder)) return false;
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return false;
    mode = st.st_mode & 07777;
  }
  // In the target's own folder, because a rename replaces a file in one step only within one file
  // system.
  std::string temp = target + ".qltmp-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // The mode is set outright, untouched by the umask, and the data is flushed before the rename
  // makes it visible.
  bool ok = fchmod(fd, mode) == 0 && platform::WriteAll(fd, content.data(), content.size()) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (ok) ok = std::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

bool RemoveFile(const std::string& path) {
  return unlink(path.c_str()) == 0 || errno == ENOENT;
}

void RemoveEmptyFolders(const std::string& folder, const std::string& stopAt) {
  fs::path stop = fs::path(stopAt).lexically_normal();
  for (fs::path p = fs::path(folder).lexically_normal(); !p.empty() && p != stop && p != p.root_path();
       p = p.parent_path()) {
    // Stops as soon as the walk is outside stopAt. From "share/mime/packages" with "share" as the
    // stop, it tries packages, then mime.
    if (p.lexically_relative(stop).empty() || *p.lexically_relative(stop).begin() == "..") return;
    if (rmdir(p.c_str()) != 0) return;  // not empty, missing or not ours to remove
  }
}

bool IsOurs(const std::string& text) { return text.find(kGeneratedMarker) != std::string::npos; }

}  // namespace shell
