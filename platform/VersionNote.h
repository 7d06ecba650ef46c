#pragma once
// The version note every program and component of the product carries: the
// ELF note section ".note.quillet.version" (owner "Quillet", type 1) with four
// 16-bit numbers, written at build time from the project version.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

using VersionNumbers = std::array<uint16_t, 4>;

// The four numbers of a file's version note; nothing when the file cannot be
// read, is not an ELF file or has no note.
std::optional<VersionNumbers> ReadVersionNote(const std::string& path);

}  // namespace platform
