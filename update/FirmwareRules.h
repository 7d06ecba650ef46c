#pragma once
// The rules of firmware updates without the flows: which file is firmware,
// which version is too old for this program, and how versions compare.
#include <cstdint>
#include <string>

namespace update {

// The oldest firmware the program's files can be read with: 2.1.0.18.
inline constexpr int32_t kMinimumFirmwareHigh = 0x20001;
inline constexpr int32_t kMinimumFirmwareLow = 18;

// A dotted version as the high word (first << 16 | second) and the low word
// (third << 16 | fourth); missing numbers count as 0.
struct VersionWords {
  uint32_t high = 0;
  uint32_t low = 0;
};
VersionWords SplitVersion(const std::string& text);

// True when the shown firmware version is below the minimum (words compared
// as signed 32-bit values, as the device reports them).
bool NeedsFirmwareUpdate(const std::string& versionText);

// A firmware file: its name (after the last "\", "/" or ":") begins with
// `prefix` and its extension (from the last ".") is "._zz", both without
// regard to case.
bool IsFirmwareFileName(const std::string& path, const std::string& prefix);

// True when the reader's version (halves as file versions give them) is
// below 1.0.6.0 and it must be updated for this program.
bool ReaderNeedsUpdate(uint32_t versionHigh, uint32_t versionLow);

}  // namespace update
