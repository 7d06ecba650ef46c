/*
 * Builds the list of attached Quillets from two sources, the links of simulated cards and the
 * mounted volumes, and gives each a handle. FindDevices takes the volumes as an argument, so a
 * caller can read them once and pass the same list to CurrentHandle. CurrentHandle computes the
 * handle again by the same rule; a result that differs from the stored one means another
 * attachment, and 0 means the device is gone.
 */
#include "Discovery.h"

#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "CardLinks.h"
#include "platform/Volumes.h"

namespace dvlink {
namespace {

uint32_t VolumeHandle(const MountedVolume& v) {
  uint32_t h = Fnv1a(v.mountPoint + "|" + v.identity) & 0x7FFFFFFFu;
  return h == 0 ? 1 : h;
}

}  // namespace

std::vector<MountedVolume> ReadMountedVolumes() {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream text;
  text << in.rdbuf();
  // The text is read once, so the volumes and the mount ids come from the same state of the
  // system.
  const std::string all = text.str();
  std::vector<MountedVolume> result;
  std::vector<platform::Volume> volumes = platform::ParseMountInfo(all);
  // The mount id (first field) changes with every mounting; take it from the
  // line of the same mount point.
  std::istringstream lines(all);
  std::string line;
  std::vector<std::pair<std::string, std::string>> ids;  // raw line's device+id by index
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, mount;
    // A line that begins "42 28 8:17 / /media/card" gives the identity "42:8:17" for
    // "/media/card".
    fields >> id >> parent >> device >> root >> mount;
    ids.push_back({id + ":" + device, mount});
  }
  for (const platform::Volume& v : volumes) {
    if (v.network || v.optical) continue;
    MountedVolume m;
    m.mountPoint = v.mountPoint;
    // Stands when no raw line matches the mount point below. When several match, the last one
    // wins.
    m.identity = v.device;
    for (const auto& [identity, mount] : ids) {
      // Mount points with blanks are escaped in the raw text; both forms
      // agree for ordinary names, which is enough to tell mountings apart.
      if (mount == v.mountPoint) m.identity = identity;
    }
    result.push_back(std::move(m));
  }
  return result;
}

DeviceScan FindDevices(const std::vector<MountedVolume>& volumes) {
  DeviceScan scan;
  for (const AttachedCard& card : ListAttachedCards()) {
    FoundDevice d;
    if (!ReadCardInfo(card.root, d.info)) continue;
    if (!d.info.IsQuillet()) {
      // Only noted, so that a caller can tell a card of another maker from no card at all.
      scan.otherMaker = true;
      continue;
    }
    d.root = card.root;
    d.link = card.link;
    d.simulated = true;
    d.handle = AttachmentHandle(card.link);
    // The handle is 0 when the link was removed after the list was made; such a card is left out.
    if (d.handle != 0) scan.quillets.push_back(std::move(d));
  }
  for (const MountedVolume& v : volumes) {
    FoundDevice d;
    if (!ReadCardInfo(v.mountPoint, d.info)) continue;
    if (!d.info.IsQuillet()) {
      scan.otherMaker = true;
      continue;
    }
    d.root = v.mountPoint;
    d.handle = VolumeHandle(v);
    scan.quillets.push_back(std::move(d));
  }
  return scan;
}

uint32_t CurrentHandle(const FoundDevice& device, const std::vector<MountedVolume>* volumes) {
  // Checked for both kinds: a link or a mount may still be there when the card's content is not.
  if (!HasDeviceIni(device.root)) return 0;
  if (device.simulated) return AttachmentHandle(device.link);
  std::vector<MountedVolume> fresh;
  if (!volumes) {
    fresh = ReadMountedVolumes();
    volumes = &fresh;
  }
  for (const MountedVolume& v : *volumes)
    if (v.mountPoint == device.root) return VolumeHandle(v);
  return 0;
}

}  // namespace dvlink
