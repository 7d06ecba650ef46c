#pragma once
// Random (version 4) GUIDs and their registry text form.
#include <array>
#include <cstdint>
#include <string>

namespace platform {

using Guid = std::array<uint8_t, 16>;

// A new random GUID; all zero only when the system has no randomness.
Guid NewGuid();

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal, 38 characters.
// The first three groups are read as little-endian numbers, as the
// platform's GUID structure stores them.
std::string GuidText(const Guid& guid);

}  // namespace platform
