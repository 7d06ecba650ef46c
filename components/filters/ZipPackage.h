#pragma once
// A zip package (OpenDocument, EPUB) opened read-only from a file or from
// bytes in memory, with its parts read under a size bound: a small hostile
// package must not fill the memory.
#include <cstdint>
#include <string>

struct zip;

namespace filters {

class ZipPackage {
 public:
  // Parts larger than this when unpacked are refused before they are read
  // (the text part of a thousand-page book is some tens of megabytes).
  static constexpr uint64_t kMaxPartSize = 64ull << 20;

  ZipPackage() = default;
  ~ZipPackage();
  ZipPackage(const ZipPackage&) = delete;
  ZipPackage& operator=(const ZipPackage&) = delete;

  bool OpenFile(const std::string& path);
  // The bytes must outlive the package.
  bool OpenBytes(const std::string& bytes);
  bool IsOpen() const { return zip_ != nullptr; }

  enum class Part { Read, Missing, TooBig, Damaged };
  // One part by its name in the package (letter case ignored).
  Part Read(const std::string& name, std::string& bytes) const;
  bool Has(const std::string& name) const;

 private:
  struct zip* zip_ = nullptr;
};

// A part's name from a reference inside the package: `href` is taken
// relative to the folder of `base` (a part name), "%20" and the like are
// decoded, "." and ".." resolved, and a fragment ("#note1") dropped. Empty
// when the reference leaves the package or points outside it ("http:").
std::string ResolvePartName(const std::string& base, const std::string& href);

}  // namespace filters
