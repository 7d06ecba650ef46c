/*
 * Finds and creates the folders the program works in, mostly by asking the environment first and
 * falling back to fixed places. The XDG lookups build on HomeFolder; RuntimeFolder picks a name
 * and passes it to EnsurePrivateFolder, which has MakeFolders build the parents. No state is kept
 * here, so a call sees the environment and the disk as they are at that moment.
 */
#include "platform/Folders.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TextPath.h"

namespace platform {
namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // XDG says a relative value is invalid and must be ignored.
  if (v && *v == '/') return TrimTrailingSeparators(v);
  return fallback;
}

}  // namespace

std::string ModulePath() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink adds no NUL, so the returned length marks the end of the path.
  if (n <= 0) return {};
  return std::string(buf, static_cast<size_t>(n));
}

std::string HomeFolder() {
  const char* h = std::getenv("HOME");
  if (h && *h) return TrimTrailingSeparators(h);
  if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
  return {};
}

std::string DataHome() { return EnvOr("XDG_DATA_HOME", JoinNative(HomeFolder(), ".local/share")); }
std::string ConfigHome() { return EnvOr("XDG_CONFIG_HOME", JoinNative(HomeFolder(), ".config")); }
std::string CacheHome() { return EnvOr("XDG_CACHE_HOME", JoinNative(HomeFolder(), ".cache")); }

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  if (IsDirectory(path)) return true;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    // Searching from pos + 1 skips a leading slash: "/a/b" tries "/a" and then, with pos at npos,
    // the whole path.
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty() || IsDirectory(partial)) continue;
    // EEXIST can mean that another process was quicker or that a plain file has the name; the
    // IsDirectory at the end tells which.
    if (mkdir(partial.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return IsDirectory(path);
}

bool EnsurePrivateFolder(const std::string& path) {
  if (path.empty()) return false;
  std::string parent = path.substr(0, path.find_last_of('/'));
  if (!parent.empty() && !MakeFolders(parent)) return false;
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat does not follow links, so a link at this name fails the folder test below.
  if (lstat(path.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  // A folder of mode 0750 has 0050 left under the mask and is narrowed to 0700.
  if ((st.st_mode & 0077) != 0 && chmod(path.c_str(), 0700) != 0) return false;
  return true;
}

std::string RuntimeFolder() {
  std::string base;
  if (const char* r = std::getenv("XDG_RUNTIME_DIR"); r && *r == '/') {
    base = JoinNative(TrimTrailingSeparators(r), "quillet-transfer");
  } else {
    base = "/tmp/quillet-transfer-" + std::to_string(geteuid());
  }
  return EnsurePrivateFolder(base) ? base : std::string();
}

std::string CurrentFolder() {
  char buf[PATH_MAX];
  if (!getcwd(buf, sizeof buf)) return {};
  return buf;
}

}  // namespace platform

namespace platform {

PathKind KindOfPath(const std::string& path, PathIdentity* identity) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0) return PathKind::Missing;
  // Filled for every kind but Missing, where the caller's identity stays as it was.
  if (identity) *identity = {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
  if (S_ISREG(st.st_mode)) return PathKind::RegularFile;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return PathKind::Other;
}

}  // namespace platform
