#pragma once
// How much of a simulated card's capacity its files use: the sizes of all
// files below the root, the library's own ".quillet" folder left out.
#include <cstdint>
#include <string>

namespace dvlink {

uint64_t MeasureUsage(const std::string& root);

// Free and total bytes of the volume that holds the path (statvfs).
bool VolumeSpace(const std::string& path, uint64_t& freeBytes, uint64_t& totalBytes);

}  // namespace dvlink
