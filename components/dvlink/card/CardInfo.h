#pragma once
// What a Quillet card says about itself: ".quillet/device.ini" at its root,
// section [Device] with Maker, Model, Serial, Firmware and, for simulated
// cards, CapacityBytes.
#include <cstdint>
#include <string>

namespace dvlink {

inline constexpr const char* kMetaFolderName = ".quillet";
inline constexpr const char* kMaker = "OVR";
inline constexpr const char* kModel = "Quillet";
// Kept as the device keeps it (see ShownFirmware): a new card shows
// "2.1.0.18", the oldest firmware the program accepts.
inline constexpr const char* kDefaultFirmware = "2.1.18.0";

struct CardInfo {
  std::string maker = kMaker;
  std::string model = kModel;
  uint32_t serial = 0;
  std::string firmware = kDefaultFirmware;
  uint64_t capacityBytes = 0;  // 0: the space of the volume that holds the card

  bool IsQuillet() const;  // the maker is OVR (compared without regard to case)
};

std::string MetaFolder(const std::string& root);      // root + "/.quillet"
std::string DeviceIniPath(const std::string& root);   // root + "/.quillet/device.ini"
// A real device.ini in a real .quillet folder that holds no link.
bool HasDeviceIni(const std::string& root);

// False when the root holds no device.ini.
bool ReadCardInfo(const std::string& root, CardInfo& info);
bool WriteCardInfo(const std::string& root, const CardInfo& info);

// "1.2.3.4", "2.1" ...: one to four numbers of 0 to 65535 joined by dots.
bool IsDottedVersion(const std::string& text);

// The firmware version as the device keeps it (device.ini, firmware files)
// and as every text a user reads shows it. Firmware 1.2 and later keeps its
// build in the third place and a 0 last; it is shown last, the way the
// program reads it: stored "2.1.18.0" is shown "2.1.0.18". Older firmware
// is shown as kept. Always four numbers.
std::string ShownFirmware(const std::string& stored);
// The stored form of a version as shown; false when it has none (1.2 and
// later show 0 in the third place, so "2.1.3.18" cannot be kept).
bool StoredFirmware(const std::string& shown, std::string& stored);

// Parses "123", "64K", "512M", "2G" (powers of 1024); false when not a size.
bool ParseByteCount(const std::string& text, uint64_t& bytes);

}  // namespace dvlink
