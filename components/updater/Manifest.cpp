/*
 * Turns the bytes of a manifest into a checked entry for one product, with libsodium doing the
 * hex, ed25519 and SHA-256 work. The signature covers the raw text, so VerifySignature belongs
 * between ReadWholeFile and ParseIni. ParseIni skips lines it cannot use, while FindEntry refuses
 * an entry with a bad field. The functions share no state.
 */
#include "components/updater/Manifest.h"

#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/TextPath.h"

namespace updater {
namespace {

bool IsHexText(const std::string& s, size_t digits) {
  if (s.size() != digits) return false;
  for (char c : s)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

bool ParseHexBytes(const std::string& hex, unsigned char* out, size_t size) {
  // `size` counts bytes, so a 32-byte key needs exactly 64 digits.
  if (!IsHexText(hex, size * 2)) return false;
  size_t written = 0;
  return sodium_hex2bin(out, size, hex.data(), hex.size(), nullptr, &written, nullptr) == 0 && written == size;
}

std::string ToHex(const unsigned char* bytes, size_t size) {
  // sodium_bin2hex also writes a closing zero, so 32 bytes need room for 65 characters; pop_back
  // drops the zero again.
  std::string hex(size * 2 + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), bytes, size);
  hex.pop_back();
  return hex;
}

bool VerifySignature(const std::string& text, const std::string& signature, const unsigned char* publicKey) {
  // The length is checked first because the verify call reads 64 signature bytes without being
  // told how many there are.
  if (signature.size() != crypto_sign_BYTES || sodium_init() < 0) return false;
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                     publicKey) == 0;
}

IniSections ParseIni(const std::string& text) {
  IniSections sections;
  std::string current;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = platform::TrimBlanks(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      current = platform::ToLowerAscii(platform::TrimBlanks(line.substr(1, line.size() - 2)));
      // Indexing creates the section even when no key follows, so callers can tell an empty
      // section from a missing one.
      sections[current];
      continue;
    }
    size_t eq = line.find('=');
    if (eq == std::string::npos || current.empty()) continue;
    // The first "=" splits the line, so a value may hold more of them. A repeated key keeps its
    // last value, and keys before the first section were dropped above.
    sections[current][platform::ToLowerAscii(platform::TrimBlanks(line.substr(0, eq)))] = platform::TrimBlanks(line.substr(eq + 1));
  }
  return sections;
}

bool IsPlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 255 || name[0] == '.') return false;
  for (char c : name)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

bool PackVersion(const std::string& text, uint64_t& packed) {
  packed = 0;
  int parts = 0;
  size_t pos = 0;
  while (true) {
    size_t end = text.find('.', pos);
    std::string part = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    // Five digits at most keep stoul from overflowing; 65536 to 99999 pass here and fail the range
    // check below.
    if (part.empty() || part.size() > 5 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    unsigned long n = std::stoul(part);
    if (n > 0xFFFF || ++parts > 4) return false;
    packed |= static_cast<uint64_t>(n) << (16 * (4 - parts));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return true;
}

std::optional<ManifestEntry> FindEntry(const IniSections& manifest, const std::string& shortName) {
  auto section = manifest.find(platform::ToLowerAscii(shortName));
  if (section == manifest.end()) return std::nullopt;
  auto value = [&](const char* key) -> std::string {
    auto it = section->second.find(key);
    return it == section->second.end() ? std::string() : it->second;
  };
  ManifestEntry entry;
  entry.version = value("version");
  entry.file = value("file");
  entry.sha256 = platform::ToLowerAscii(value("sha256"));
  std::string size = value("size");
  uint64_t packed = 0;
  if (!PackVersion(entry.version, packed) || !IsPlainFileName(entry.file) || !IsHexText(entry.sha256, 64))
    return std::nullopt;
  // 19 digits always fit into 64 bits, so stoull below cannot throw.
  if (size.empty() || size.size() > 19 || size.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  entry.size = std::stoull(size);
  return entry;
}

std::string FileSha256(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file || sodium_init() < 0) return {};
  crypto_hash_sha256_state state;
  crypto_hash_sha256_init(&state);
  unsigned char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) crypto_hash_sha256_update(&state, buffer, n);
  // fread returns 0 at the end and on an error alike; without this check a half-read file would
  // yield the hash of its first part.
  if (std::ferror(file.get())) return {};
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256_final(&state, digest);
  return ToHex(digest, sizeof digest);
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  // An empty file sets the fail bit of `out`, yet str() still gives the empty text, so the result
  // is true.
  out << in.rdbuf();
  text = out.str();
  return true;
}

}  // namespace updater
