#pragma once
// Device paths: texts with "\" between names, absolute when they begin with
// "\" ("\" alone is the device's root). The one rule for joining path pieces,
// and the cleaning of folder names the user types.
#include <string>

namespace core {

// Joins two pieces with exactly one "\": "\Books" and "a.txt" give
// "\Books\a.txt"; trailing "\" are dropped unless the result is "\" or ends
// in ":\" ("C:\" stays "C:\").
std::string JoinPath(std::string first, std::string second);

// Removes leading drive prefixes ("E:", "E:F:").
std::string StripDrivePrefixes(std::string text);

// Cleans a folder name typed by the user: trims, drops drive prefixes, ":",
// quotes and the characters | < > * ?, turns "/" into "\", drops a trailing
// "\"; with `firstLevelOnly`, keeps only the first level ("E:\Books/Sub"
// gives "\Books"; without the flag "\Books\Sub").
std::string CleanDeviceFolderName(std::string text, bool firstLevelOnly);

// The folder above a device folder ("\Books\Old" gives "\Books", "\Books"
// gives "\"); "\" itself has none and gives "\".
std::string ParentDeviceFolder(const std::string& folder);

}  // namespace core
