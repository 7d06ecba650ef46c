#pragma once
// The deletion list: device paths, one a line, that are deleted from the
// device when it connects. And the device's note identifier text.
#include <string>
#include <string_view>
#include <vector>

namespace notes {

// Only this much of the list is read; the rest is lost with the file.
inline constexpr size_t kDeletionListLimit = 8192;

// The lines of the list: CR LF and bare LF end a line alike, blanks around a
// line are dropped, empty lines skipped. A line naming ".." or holding a
// control character is dropped too: it could only lead off the card.
std::vector<std::string> ParseDeletionList(std::string_view text);

// A device's identifier: a GUID in braces, 38 characters, hexadecimal.
inline constexpr size_t kSyncIdLength = 38;
bool IsSyncIdText(std::string_view text);

}  // namespace notes
