/*
 * Turns the kernel's mount table into Volume records and finds the one that holds a path.
 * MountedVolumes reads the live table and passes it to ParseMountInfo, which takes its text and
 * the sysfs root as arguments. VolumeOfPath returns a pointer into the caller's list, so that list
 * must outlive the result and stay unchanged.
 */
#include "platform/Volumes.h"

#include <fstream>
#include <set>
#include <sstream>

namespace platform {
namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Three octal digits make one byte: "My\040Disk" becomes "My Disk". A backslash without them
    // is kept.
    if (s[i] == '\\' && i + 3 < s.size()) {
      const std::string oct = s.substr(i + 1, 3);
      if (oct.size() == 3 && oct.find_first_not_of("01234567") == std::string::npos) {
        out += static_cast<char>(std::stoi(oct, nullptr, 8));
        i += 3;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// A file that cannot be read gives an empty string, which callers see as "not 1".
std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

bool IsPseudo(const std::string& fs) {
  static const std::set<std::string> pseudo = {
      "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2", "mqueue", "securityfs",
      "debugfs", "tracefs", "pstore", "bpf", "configfs", "fusectl", "hugetlbfs", "autofs",
      "binfmt_misc", "overlay", "nsfs", "ramfs", "efivarfs", "rpc_pipefs", "selinuxfs"};
  return pseudo.count(fs) != 0;
}

bool IsNetwork(const std::string& fs) {
  return fs == "cifs" || fs == "smb3" || fs == "smbfs" || fs == "nfs" || fs == "nfs4" ||
         fs == "fuse.sshfs" || fs == "fuse.gvfsd-fuse" || fs == "9p" || fs == "afs";
}

}  // namespace

std::vector<Volume> ParseMountInfo(const std::string& text, const std::string& sysRoot) {
  std::vector<Volume> volumes;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    std::string word;
    while (fields >> word) f.push_back(word);
    // id parent major:minor root mount-point options [optional...] - fstype source super
    size_t dash = 0;
    // The number of optional fields varies, so the separator is searched for from index 6, the
    // first place it can stand.
    for (size_t i = 6; i < f.size(); ++i) {
      if (f[i] == "-") {
        dash = i;
        break;
      }
    }
    if (dash == 0 || dash + 2 >= f.size()) continue;
    Volume v;
    v.device = f[2];
    v.mountPoint = Unescape(f[4]);
    v.fileSystem = f[dash + 1];
    v.source = Unescape(f[dash + 2]);
    if (IsPseudo(v.fileSystem)) continue;
    // The "//server/share" form marks a network source even when the file system type is not in
    // the list.
    v.network = IsNetwork(v.fileSystem) || v.source.rfind("//", 0) == 0;
    v.optical = v.fileSystem == "iso9660" || v.fileSystem == "udf";
    const std::string block = sysRoot + "/dev/block/" + v.device;
    // For a partition, the sysfs entry has no "removable" file of its own; it is in the folder of
    // the whole disk, one level up.
    if (ReadFirstLine(block + "/removable") == "1" || ReadFirstLine(block + "/../removable") == "1")
      v.removable = true;
    if (v.source.rfind("/dev/sr", 0) == 0) v.optical = true;
    if (v.optical) v.removable = true;
    volumes.push_back(std::move(v));
  }
  return volumes;
}

std::vector<Volume> MountedVolumes() {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  return ParseMountInfo(text.str());
}

const Volume* VolumeOfPath(const std::vector<Volume>& volumes, const std::string& path) {
  const Volume* best = nullptr;
  for (const Volume& v : volumes) {
    const std::string& m = v.mountPoint;
    // The "/" after the prefix keeps "/media/usb2/x" from counting as inside "/media/usb".
    bool inside = path == m || (path.rfind(m, 0) == 0 && (m == "/" || path[m.size()] == '/'));
    // The longest mount point wins: "/home/a" belongs to "/home" rather than "/". Of two equally
    // long ones, the first stays.
    if (inside && (!best || m.size() > best->mountPoint.size())) best = &v;
  }
  return best;
}

}  // namespace platform
