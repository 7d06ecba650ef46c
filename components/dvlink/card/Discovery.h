#pragma once
// Finding the Quillets that are attached now: simulated cards linked in the
// runtime folder first (in link order), then mounted volumes whose root holds
// .quillet/device.ini.
#include <cstdint>
#include <string>
#include <vector>

#include "CardInfo.h"

namespace dvlink {

struct MountedVolume {
  std::string mountPoint;
  std::string identity;  // mount id and device: differs for each mounting
};

struct FoundDevice {
  std::string root;      // the card's folder or the volume's mount point
  uint32_t handle = 0;   // non-zero, different for each attachment
  bool simulated = false;
  std::string link;      // the link of a simulated card
  CardInfo info;
};

struct DeviceScan {
  std::vector<FoundDevice> quillets;
  bool otherMaker = false;  // a device.ini of another maker was seen
};

// The local, non-optical volumes of /proc/self/mountinfo.
std::vector<MountedVolume> ReadMountedVolumes();

DeviceScan FindDevices(const std::vector<MountedVolume>& volumes);

// The handle of a device found before, as it is now; 0 when it is gone.
uint32_t CurrentHandle(const FoundDevice& device, const std::vector<MountedVolume>* volumes = nullptr);

}  // namespace dvlink
