#pragma once
// The feed's manifest: a small INI text signed as a whole with ed25519. One
// section per product short name with Version, File, Size and SHA256.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace updater {

// An ed25519 public or secret key as hex text; false for anything else.
bool ParseHexBytes(const std::string& hex, unsigned char* out, size_t size);
std::string ToHex(const unsigned char* bytes, size_t size);

// True when `signature` (64 bytes) signs `text` under `publicKey` (32 bytes).
bool VerifySignature(const std::string& text, const std::string& signature, const unsigned char* publicKey);

struct ManifestEntry {
  std::string version;  // dotted, up to four numbers
  std::string file;     // a plain file name in the feed
  uint64_t size = 0;
  std::string sha256;   // 64 lower-case hex digits
};

// Sections and their keys, names compared without regard to case.
using IniSections = std::map<std::string, std::map<std::string, std::string>>;
IniSections ParseIni(const std::string& text);

// The entry of one product; nothing when the section is missing or a field is
// missing or malformed (a file name with a separator or a leading dot, a
// size that is no number, a hash that is not 64 hex digits).
std::optional<ManifestEntry> FindEntry(const IniSections& manifest, const std::string& shortName);

// A plain name that stays inside the folder it is joined to.
bool IsPlainFileName(const std::string& name);

// A dotted version as one number: four 16-bit parts, first part highest.
// False when the text is not 1 to 4 numbers of at most 65535.
bool PackVersion(const std::string& text, uint64_t& packed);

// SHA-256 of a file as hex; empty when it cannot be read.
std::string FileSha256(const std::string& path);

// The whole file as bytes; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text);

}  // namespace updater
