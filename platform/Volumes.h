#pragma once
// The mounted volumes of the machine, read from /proc/self/mountinfo. A
// "drive" of the PC is a mounted volume; its root is the mount point.
#include <string>
#include <vector>

namespace platform {

struct Volume {
  std::string mountPoint;
  std::string fileSystem;  // "vfat", "iso9660", "nfs", ...
  std::string source;      // "/dev/sdb1", "//host/share", ...
  std::string device;      // "major:minor"
  bool removable = false;  // removable block device (USB stick, card reader, optical)
  bool optical = false;    // CD or DVD: iso9660/udf or an sr device
  bool network = false;    // cifs, nfs, sshfs, gvfs
};

// Parses the text of a mountinfo file. Pseudo file systems (proc, sysfs,
// cgroup, ...) are left out. `sysRoot` is where /sys lies (tests give a fake).
std::vector<Volume> ParseMountInfo(const std::string& text, const std::string& sysRoot = "/sys");

// The volumes mounted now.
std::vector<Volume> MountedVolumes();

// The volume whose mount point holds the path (the longest matching one).
const Volume* VolumeOfPath(const std::vector<Volume>& volumes, const std::string& path);

}  // namespace platform
