/*
 * Recognises firmware files by their first two lines and applies one that waits on a card.
 * Installing only copies the version into device.ini; the payload is not read.
 */
#include "Firmware.h"

#include <fstream>
#include <unistd.h>

#include "device/DvLink.h"
#include "CardInfo.h"

namespace dvlink {

std::string PendingFirmwarePath(const std::string& root) { return MetaFolder(root) + "/firmware.pending"; }

bool ReadFirmwareVersion(const std::string& path, std::string& version) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string first, second;
  std::getline(in, first);
  std::getline(in, second);
  auto trimCr = [](std::string& s) {
    // The file is opened as binary, so lines ending in CR LF keep their CR until here.
    if (!s.empty() && s.back() == '\r') s.pop_back();
  };
  trimCr(first);
  trimCr(second);
  if (first != DV_FIRMWARE_SIGNATURE || second.rfind("Version=", 0) != 0) return false;
  std::string v = second.substr(8);
  if (!IsDottedVersion(v)) return false;
  version = v;
  return true;
}

bool InstallPendingFirmware(const std::string& root, std::string& version) {
  const std::string pending = PendingFirmwarePath(root);
  std::string v;
  if (!ReadFirmwareVersion(pending, v)) {
    unlink(pending.c_str());  // a damaged file is dropped, as the device would
    return false;
  }
  CardInfo info;
  if (!ReadCardInfo(root, info)) return false;
  info.firmware = v;
  // The pending file goes only after the version is written; if writing fails, it stays for
  // another try.
  if (!WriteCardInfo(root, info)) return false;
  unlink(pending.c_str());
  version = v;
  return true;
}

}  // namespace dvlink
