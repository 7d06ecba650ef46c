/*
 * Reads and writes a card's device.ini and converts the values in it. ReadCardInfo first passes
 * HasDeviceIni, while WriteCardInfo makes the folder itself and so can also start a new card.
 * HasDeviceIni remembers the last folder it found free of links in a static variable that its
 * calls share. Serial and capacity both go through ParseByteCount, and ShownFirmware and
 * StoredFirmware convert between the two firmware forms by way of the same four-number array.
 */
#include "CardInfo.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/TextPath.h"

namespace dvlink {
namespace {
constexpr const char* kSection = "Device";
}

bool CardInfo::IsQuillet() const { return platform::EqualsNoCase(maker, kMaker); }

std::string MetaFolder(const std::string& root) { return platform::JoinNative(root, kMetaFolderName); }
std::string DeviceIniPath(const std::string& root) { return MetaFolder(root) + "/device.ini"; }
bool HasDeviceIni(const std::string& root) {
  // The library writes into .quillet: a link there (the folder itself or any
  // entry in it) would lead its writes outside the card, so such a card is
  // not taken as a Quillet at all.
  const std::string meta = MetaFolder(root);
  struct stat st {};
  // lstat looks at the entry itself; stat would follow a link and report the folder behind it.
  if (lstat(meta.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  struct stat ini {};
  if (lstat(DeviceIniPath(root).c_str(), &ini) != 0 || !S_ISREG(ini.st_mode)) return false;
  // The library asks this before every call: the folder's entries are read
  // again only when the folder changed since it was last found free of links
  // (a new, removed or replaced entry changes its time of change).
  struct CheckedFolder {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
  };
  // Holds one folder only, so calls that alternate between two cards read the entries again each
  // time.
  static CheckedFolder lastClean;
  const auto sameTime = [](const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  };
  if (lastClean.path == meta && lastClean.device == st.st_dev && lastClean.inode == st.st_ino &&
      sameTime(lastClean.changed, st.st_ctim)) {
    return true;
  }
  // Taken before the entries are read: a change made during the loop gives the folder another time
  // than the one remembered, so the next call reads it again. The loop also reuses st, which then
  // no longer describes the folder.
  const CheckedFolder checking{meta, st.st_dev, st.st_ino, st.st_ctim};
  DIR* dir = opendir(meta.c_str());
  if (!dir) return false;
  bool linked = false;
  while (const dirent* e = readdir(dir)) {
    if (e->d_type == DT_LNK) linked = true;
    else if (e->d_type == DT_UNKNOWN) {
      // Some file systems give no entry type, so the entry itself has to be asked.
      const std::string path = meta + "/" + e->d_name;
      linked = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }
    if (linked) break;
  }
  closedir(dir);
  // Only a good result is remembered; a folder with a link in it is read anew on each call.
  if (!linked) lastClean = checking;
  return !linked;
}

bool ReadCardInfo(const std::string& root, CardInfo& info) {
  if (!HasDeviceIni(root)) return false;
  platform::ProfileFile ini(DeviceIniPath(root));
  // A failed check above leaves info untouched. From here on the defaults are replaced: the
  // fallback for Maker is an empty text, so a file without one does not count as a Quillet.
  info = CardInfo{};
  info.maker = ini.ReadText(kSection, "Maker", "");
  info.model = ini.ReadText(kSection, "Model", "");
  uint64_t serial = 0;
  // A serial that does not parse or does not fit 32 bits leaves the 0 set above.
  if (ParseByteCount(ini.ReadText(kSection, "Serial", "0"), serial) && serial <= 0xFFFFFFFFu)
    info.serial = static_cast<uint32_t>(serial);
  info.firmware = ini.ReadText(kSection, "Firmware", "");
  uint64_t capacity = 0;
  if (ParseByteCount(ini.ReadText(kSection, "CapacityBytes", "0"), capacity)) info.capacityBytes = capacity;
  return true;
}

bool WriteCardInfo(const std::string& root, const CardInfo& info) {
  if (!platform::MakeFolders(MetaFolder(root))) return false;
  platform::ProfileFile ini(DeviceIniPath(root));
  bool ok = ini.Write(kSection, "Maker", info.maker) && ini.Write(kSection, "Model", info.model) &&
            ini.Write(kSection, "Serial", std::to_string(info.serial)) &&
            ini.Write(kSection, "Firmware", info.firmware);
  if (!ok) return false;
  if (info.capacityBytes != 0) return ini.Write(kSection, "CapacityBytes", std::to_string(info.capacityBytes));
  // 0 is kept as a missing key, which ReadCardInfo turns back into 0.
  ini.DeleteKey(kSection, "CapacityBytes");
  return true;
}

namespace {

// The four numbers of a dotted version, missing ones 0.
std::array<unsigned, 4> VersionNumbers(const std::string& text) {
  std::array<unsigned, 4> n{};
  size_t pos = 0;
  for (unsigned& number : n) {
    if (pos >= text.size()) break;
    number = static_cast<unsigned>(std::strtoul(text.c_str() + pos, nullptr, 10)) & 0xFFFFu;
    size_t dot = text.find('.', pos);
    pos = dot == std::string::npos ? text.size() : dot + 1;
  }
  return n;
}

// Packs major and minor into one number to compare both at once: 1.1 gives 65537 and is below the
// limit of 65538, 1.2 meets it, and 2.1 gives 131073.
bool KeepsBuildThird(const std::array<unsigned, 4>& n) { return (n[0] << 16 | n[1]) >= (1u << 16 | 2u); }

std::string Dotted(unsigned a, unsigned b, unsigned c, unsigned d) {
  return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
}

}  // namespace

std::string ShownFirmware(const std::string& stored) {
  std::array<unsigned, 4> n = VersionNumbers(stored);
  if (KeepsBuildThird(n)) return Dotted(n[0], n[1], 0, n[2]);
  return Dotted(n[0], n[1], n[2], n[3]);
}

bool StoredFirmware(const std::string& shown, std::string& stored) {
  if (!IsDottedVersion(shown)) return false;
  std::array<unsigned, 4> n = VersionNumbers(shown);
  if (!KeepsBuildThird(n)) {
    stored = Dotted(n[0], n[1], n[2], n[3]);
    return true;
  }
  if (n[2] != 0) return false;
  stored = Dotted(n[0], n[1], n[3], 0);
  return true;
}

bool IsDottedVersion(const std::string& text) {
  int numbers = 0;
  size_t pos = 0;
  while (true) {
    size_t dot = text.find('.', pos);
    std::string part = text.substr(pos, dot == std::string::npos ? std::string::npos : dot - pos);
    // Refuses an empty text, "1..2" and a dot at the end. The limit of five digits also keeps
    // stoul below from overflowing.
    if (part.empty() || part.size() > 5) return false;
    for (char c : part)
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    if (std::stoul(part) > 65535) return false;
    if (++numbers > 4) return false;
    if (dot == std::string::npos) return true;
    pos = dot + 1;
  }
}

bool ParseByteCount(const std::string& text, uint64_t& bytes) {
  // strtoull by itself would accept leading blanks and a sign, and would turn "-1" into a huge
  // value.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  char* end = nullptr;
  // strtoull reports overflow through errno but does not reset it on success, so an old error has
  // to be cleared first.
  errno = 0;
  unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0) return false;
  std::string suffix = platform::ToLowerAscii(end);
  int shift = 0;
  if (suffix.empty()) shift = 0;
  else if (suffix == "k" || suffix == "kb" || suffix == "kib") shift = 10;
  else if (suffix == "m" || suffix == "mb" || suffix == "mib") shift = 20;
  else if (suffix == "g" || suffix == "gb" || suffix == "gib") shift = 30;
  else return false;
  // Refuses what the shift would push out of 64 bits: with G the largest value is 17179869183.
  // "2G" passes and gives 2 << 30 = 2147483648.
  if (shift != 0 && value > (~0ull >> shift)) return false;
  bytes = value << shift;
  return true;
}

}  // namespace dvlink
