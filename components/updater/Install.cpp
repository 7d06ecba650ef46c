/*
 * Replaces a program folder with a freshly unpacked sibling. UnpackBeside fills a hidden folder in
 * the same parent directory and hands its path to SwapIn, which trades it with the program folder
 * by renaming. CanReplaceFolder belongs before both, since they do not check the owner or the
 * install record themselves. RemoveLeftovers later finds the hidden folders by the ".new." and
 * ".old." names the other two give them. No state is kept here: everything passes between the
 * steps as paths.
 */
#include "components/updater/Install.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

extern char** environ;

namespace updater {
namespace {

// A slash at position 0 means that the parent is the root: "/app" gives "/", "/opt/app" gives
// "/opt". The path must hold a slash and must not end in one.
std::string Parent(const std::string& folder) {
  size_t slash = folder.find_last_of('/');
  return slash == 0 ? "/" : folder.substr(0, slash);
}

std::string Name(const std::string& folder) { return folder.substr(folder.find_last_of('/') + 1); }

// "a/b/c" (a folder "a/b/") with no empty, "." or ".." parts and no leading "/".
bool IsSafeEntryName(std::string name) {
  if (!name.empty() && name.back() == '/') name.pop_back();
  if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) return false;
  size_t pos = 0;
  // The <= lets the loop see an empty last part: "a//" loses one slash above, and the part after
  // the other one, at position 2, is empty, so the name is refused.
  while (pos <= name.size()) {
    size_t end = name.find('/', pos);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(pos, end - pos);
    if (part.empty() || part == "." || part == "..") return false;
    pos = end + 1;
  }
  return true;
}

bool WriteEntry(zip_t* zip, zip_uint64_t index, const std::string& path, mode_t mode) {
  zip_file_t* in = zip_fopen_index(zip, index, 0);
  if (!in) return false;
  // O_EXCL makes a second entry of the same name fail instead of overwriting the first.
  int out = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  bool ok = out >= 0;
  char buffer[1 << 16];
  zip_int64_t n;
  while (ok && (n = zip_fread(in, buffer, sizeof buffer)) > 0) {
    const char* p = buffer;
    // write may take fewer bytes than asked, so p and n move on by what was taken. An interrupted
    // call is repeated; any other failure ends both loops through ok.
    while (n > 0) {
      ssize_t w = write(out, p, static_cast<size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        ok = false;
        break;
      }
      p += w;
      n -= w;
    }
  }
  // n is read only while ok holds: after a failed open the loop stopped before zip_fread had set
  // it.
  if (ok && n < 0) ok = false;
  zip_fclose(in);
  if (out >= 0 && (fsync(out) != 0 || close(out) != 0)) ok = false;
  return ok;
}

// Makes the folders above the last slash one level at a time: for "a/b/c" first root/a, then
// root/a/b.
bool MakeParents(const std::string& root, const std::string& relative) {
  size_t pos = 0;
  while ((pos = relative.find('/', pos)) != std::string::npos) {
    std::string dir = root + "/" + relative.substr(0, pos);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
    // EEXIST also comes back for a file or a link of that name, so lstat, which follows no link,
    // must confirm a real folder before anything goes below it.
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    ++pos;
  }
  return true;
}

bool Unpack(zip_t* zip, const std::string& root) {
  zip_int64_t count = zip_get_num_entries(zip, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
    if (!raw) return false;
    std::string name = raw;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(zip, static_cast<zip_uint64_t>(i), 0, &system, &attributes);
    // The Unix mode is the upper half of the attributes, and only for entries made on Unix;
    // otherwise 0 means neither a link nor executable.
    mode_t unixMode = system == ZIP_OPSYS_UNIX ? static_cast<mode_t>(attributes >> 16) : 0;
    if (!IsSafeEntryName(name) || S_ISLNK(unixMode)) return false;
    if (!MakeParents(root, name)) return false;
    if (name.back() == '/') {
      std::string dir = root + "/" + name.substr(0, name.size() - 1);
      if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
      continue;
    }
    // Any execute bit gives 0755, none gives 0644; the archive's other mode bits, such as
    // set-user-ID, are dropped.
    mode_t mode = (unixMode & 0111) ? 0755 : 0644;
    if (!WriteEntry(zip, static_cast<zip_uint64_t>(i), root + "/" + name, mode)) return false;
  }
  return true;
}

}  // namespace

bool CanReplaceFolder(const std::string& folder) {
  struct stat st {}, parent {};
  // lstat judges the name itself, so a link to a folder is refused: a rename would move the link,
  // not the folder behind it.
  if (folder.empty() || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (stat(Parent(folder).c_str(), &parent) != 0) return false;
  if (st.st_uid != geteuid()) return false;
  struct stat record {};
  if (lstat((folder + "/common/installed/Quillet Transfer.ini").c_str(), &record) == 0) return false;
  return access(folder.c_str(), W_OK) == 0 && access(Parent(folder).c_str(), W_OK) == 0;
}

bool UnpackBeside(const std::string& archive, const std::string& folder, const std::string& programName,
                  std::string& unpacked) {
  // The new folder must share a file system with the old one, or rename could not move it. For
  // "/opt/app" the pattern is "/opt/.app.new.XXXXXX"; mkdtemp overwrites the X's in place, hence
  // the writable copy.
  std::string pattern = Parent(folder) + "/." + Name(folder) + ".new.XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!mkdtemp(buffer.data())) return false;
  std::string root = buffer.data();
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  bool ok = zip && Unpack(zip, root);
  if (zip) zip_discard(zip);
  struct stat st {};
  ok = ok && lstat((root + "/" + programName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
  // The new folder gets the old one's permissions (mkdtemp made it 0700).
  struct stat old {};
  if (ok && stat(folder.c_str(), &old) == 0) chmod(root.c_str(), old.st_mode & 07777);
  // After a failure the partly filled folder goes away and `unpacked` keeps its earlier value.
  if (!ok) {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    return false;
  }
  unpacked = root;
  return true;
}

bool SwapIn(const std::string& unpacked, const std::string& folder) {
  if (renameat2(AT_FDCWD, unpacked.c_str(), AT_FDCWD, folder.c_str(), RENAME_EXCHANGE) == 0) {
    // The old program now sits under the new folder's name: mark it as old.
    std::string old = Parent(folder) + "/." + Name(folder) + ".old." + Name(unpacked).substr(Name(unpacked).rfind('.') + 1);
    // ".app.new.Ab12Cd" becomes ".app.old.Ab12Cd". A failure here is ignored because the new
    // program is already in place.
    rename(unpacked.c_str(), old.c_str());
    return true;
  }
  // A file system without the exchange: two renames, undone when the second fails.
  std::string old = Parent(folder) + "/." + Name(folder) + ".old." + std::to_string(getpid());
  if (rename(folder.c_str(), old.c_str()) != 0) return false;
  if (rename(unpacked.c_str(), folder.c_str()) != 0) {
    rename(old.c_str(), folder.c_str());
    return false;
  }
  return true;
}

void RemoveLeftovers(const std::string& folder, bool oldOnes, bool unfinishedOnes) {
  std::string prefix = "." + Name(folder) + ".";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(Parent(folder), ec)) {
    std::string name = entry.path().filename().string();
    // For "/opt/app" the prefix is ".app.", so ".app.old.Ab12Cd" leaves "old.Ab12Cd" and counts as
    // an old folder.
    if (name.rfind(prefix, 0) != 0) continue;
    std::string rest = name.substr(prefix.size());
    bool isOld = rest.rfind("old.", 0) == 0, isNew = rest.rfind("new.", 0) == 0;
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) continue;
    if ((isOld && oldOnes) || (isNew && unfinishedOnes)) std::filesystem::remove_all(entry.path(), ec);
  }
}

bool StartDetached(const std::string& program, const std::string& argument, int waitForPid) {
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  // The new program starts once the old one has ended (at most a minute on),
  // so it finds no running instance to hand its start to. The values are
  // arguments of the script, never part of its text.
  const std::string pid = std::to_string(waitForPid);
  // After the script come $0 ("sh") and $1 (the pid); once shifted, "$@" is the program and its
  // argument. kill -0 sends no signal, it only asks whether the process exists. 300 rounds of 0.2
  // seconds make the minute, after which exec runs in any case.
  std::vector<std::string> args{"/bin/sh", "-c",
                                "pid=$1; shift; n=0; while [ $n -lt 300 ] && kill -0 \"$pid\" 2>/dev/null; do "
                                "sleep 0.2; n=$((n+1)); done; exec \"$@\"",
                                "sh", pid, program, argument};
  // These pointers lead into the strings of `args`, which must stay unchanged until the spawn is
  // done.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  int rc = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  // Success means that the shell was started, not that the program could be run.
  return rc == 0;
}

}  // namespace updater
