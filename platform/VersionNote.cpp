/*
 * Reads a version from an ELF file on disk without loading or running it. ReadVersionNote checks
 * the identification bytes and picks the 32-bit or 64-bit layout, FindNote looks the section up by
 * name, and ParseNote walks the records in it. Fields are copied without byte swapping, and only
 * little-endian files are accepted.
 */
#include "platform/VersionNote.h"

#include <cstring>
#include <elf.h>
#include <fstream>
#include <vector>

namespace platform {
namespace {

constexpr char kSectionName[] = ".note.quillet.version";
constexpr char kOwner[] = "Quillet";

bool ReadAt(std::ifstream& in, uint64_t offset, void* out, size_t size) {
  // A short read leaves the fail bit set, and seekg would then do nothing.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  return static_cast<bool>(in.read(static_cast<char*>(out), static_cast<std::streamsize>(size)));
}

std::optional<VersionNumbers> ParseNote(const std::vector<char>& data) {
  size_t pos = 0;
  while (pos + 12 <= data.size()) {
    uint32_t namesz, descsz, type;
    std::memcpy(&namesz, &data[pos], 4);
    std::memcpy(&descsz, &data[pos + 4], 4);
    std::memcpy(&type, &data[pos + 8], 4);
    size_t name = pos + 12;
    // Name and descriptor are each padded to a multiple of 4. With both 8 bytes long and pos at 0,
    // the descriptor starts at 20 and the next record at 28.
    size_t desc = name + ((namesz + 3) & ~3u);
    size_t next = desc + ((descsz + 3) & ~3u);
    if (next > data.size() || next <= pos) return std::nullopt;
    // sizeof counts the terminating NUL, as the name size of an ELF note does.
    if (type == 1 && namesz == sizeof kOwner && std::memcmp(&data[name], kOwner, namesz) == 0 &&
        descsz >= 8) {
      VersionNumbers v{};
      std::memcpy(v.data(), &data[desc], 8);
      return v;
    }
    pos = next;
  }
  return std::nullopt;
}

template <typename Ehdr, typename Shdr>
std::optional<VersionNumbers> FindNote(std::ifstream& in) {
  Ehdr eh{};
  if (!ReadAt(in, 0, &eh, sizeof eh)) return std::nullopt;
  // The table is read as one array of Shdr, so the entry size must match the struct exactly.
  if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum ||
      eh.e_shnum > 4096)
    return std::nullopt;
  std::vector<Shdr> sections(eh.e_shnum);
  if (!ReadAt(in, eh.e_shoff, sections.data(), sizeof(Shdr) * eh.e_shnum)) return std::nullopt;
  const Shdr& names = sections[eh.e_shstrndx];
  if (names.sh_size > (1u << 20)) return std::nullopt;
  // The extra zero byte ends the last name for strcmp even when the table lacks its own
  // terminator.
  std::vector<char> strtab(names.sh_size + 1, '\0');
  if (!ReadAt(in, names.sh_offset, strtab.data(), names.sh_size)) return std::nullopt;
  for (const Shdr& s : sections) {
    if (s.sh_name >= names.sh_size) continue;
    if (std::strcmp(&strtab[s.sh_name], kSectionName) != 0) continue;
    if (s.sh_size > 4096) return std::nullopt;
    std::vector<char> data(s.sh_size);
    if (!ReadAt(in, s.sh_offset, data.data(), data.size())) return std::nullopt;
    // The first section of this name decides; later ones are not looked at.
    return ParseNote(data);
  }
  return std::nullopt;
}

}  // namespace

std::optional<VersionNumbers> ReadVersionNote(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  unsigned char ident[EI_NIDENT];
  if (!ReadAt(in, 0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
      ident[EI_DATA] != ELFDATA2LSB)
    return std::nullopt;
  if (ident[EI_CLASS] == ELFCLASS64) return FindNote<Elf64_Ehdr, Elf64_Shdr>(in);
  if (ident[EI_CLASS] == ELFCLASS32) return FindNote<Elf32_Ehdr, Elf32_Shdr>(in);
  return std::nullopt;
}

}  // namespace platform
