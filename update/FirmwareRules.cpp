/*
 * Decides by version and file name whether firmware or reader must be updated and which files
 * count as firmware.
 */
#include "update/FirmwareRules.h"

#include "core/ProgramUtilities.h"
#include "platform/TextPath.h"

namespace update {

VersionWords SplitVersion(const std::string& text) {
  core::FileVersion v = core::ProgramUtilities::ParseVersion(text);
  return {v.ms, v.ls};
}

bool NeedsFirmwareUpdate(const std::string& versionText) {
  VersionWords v = SplitVersion(versionText);
  auto high = static_cast<int32_t>(v.high), low = static_cast<int32_t>(v.low);
  return high < kMinimumFirmwareHigh || (high == kMinimumFirmwareHigh && low < kMinimumFirmwareLow);
}


bool IsFirmwareFileName(const std::string& path, const std::string& prefix) {
  size_t cut = path.find_last_of("\\/:");
  std::string name = platform::ToLowerAscii(cut == std::string::npos ? path : path.substr(cut + 1));
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || name.substr(dot) != "._zz") return false;
  // Searching backwards from position 0 can match only at the start, making this a prefix test.
  return name.rfind(platform::ToLowerAscii(prefix), 0) == 0;
}

bool ReaderNeedsUpdate(uint32_t versionHigh, uint32_t versionLow) {
  return core::ProgramUtilities::CompareVersions({versionHigh, versionLow}, {0x10000, 0x60000}) < 0;
}

}  // namespace update
