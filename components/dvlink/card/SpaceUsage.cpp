/*
 * Measures space in two ways: by adding up the files of a card, and by asking the file system
 * about its volume.
 */
#include "SpaceUsage.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include "CardInfo.h"

namespace dvlink {
namespace {

uint64_t UsageBelow(const std::string& folder, bool isRoot) {
  uint64_t total = 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  while (dirent* e = readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Only the folder directly below the root is left out; one of the same name deeper down
    // counts.
    if (isRoot && name == kMetaFolderName) continue;
    std::string path = folder + "/" + name;
    struct stat st {};
    // lstat keeps links from being followed, so they cannot lead out of the card or round in a
    // circle.
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) total += UsageBelow(path, false);
    else if (S_ISREG(st.st_mode)) total += static_cast<uint64_t>(st.st_size);
  }
  closedir(dir);
  return total;
}

}  // namespace

uint64_t MeasureUsage(const std::string& root) { return UsageBelow(root, true); }

bool VolumeSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes) {
  struct statvfs vfs {};
  if (statvfs(path.c_str(), &vfs) != 0) return false;
  // f_bavail is what ordinary users may still fill. The cast makes the product 64 bits wide.
  freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
  totalBytes = static_cast<uint64_t>(vfs.f_blocks) * vfs.f_frsize;
  return true;
}

}  // namespace dvlink
