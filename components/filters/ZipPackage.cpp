/*
 * Serves the parts of a zip archive through libzip and works out which part a reference inside it
 * means. Opening from a file or from bytes fills one read-only handle, which Has and Read look
 * names up in and the destructor drops. Read hands back a whole part or none of it.
 * ResolvePartName only works on text and needs no open package; its result is a name for Has or
 * Read.
 */
#include "ZipPackage.h"

#include <vector>
#include <zip.h>

namespace filters {

ZipPackage::~ZipPackage() {
  if (zip_) zip_discard(zip_);
}

bool ZipPackage::OpenFile(const std::string& path) {
  int error = 0;
  zip_ = zip_open(path.c_str(), ZIP_RDONLY, &error);
  return zip_ != nullptr;
}

bool ZipPackage::OpenBytes(const std::string& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the bytes with the caller: libzip neither copies nor frees them.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source) {
    zip_ = zip_open_from_source(source, ZIP_RDONLY, &error);
    // A successful open takes the source over; after a failed one it is still ours to free.
    if (!zip_) zip_source_free(source);
  }
  zip_error_fini(&error);
  return zip_ != nullptr;
}

bool ZipPackage::Has(const std::string& name) const {
  return zip_ && zip_name_locate(zip_, name.c_str(), ZIP_FL_NOCASE) >= 0;
}

ZipPackage::Part ZipPackage::Read(const std::string& name, std::string& bytes) const {
  bytes.clear();
  if (!zip_) return Part::Missing;
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip_, name.c_str(), ZIP_FL_NOCASE, &st) != 0) return Part::Missing;
  // Without a stated unpacked size the bound below could not be checked before memory is taken.
  if (!(st.valid & ZIP_STAT_SIZE)) return Part::Damaged;
  if (st.size > kMaxPartSize) return Part::TooBig;
  zip_file_t* file = zip_fopen(zip_, name.c_str(), ZIP_FL_NOCASE);
  if (!file) return Part::Damaged;
  bytes.resize(static_cast<size_t>(st.size));
  size_t total = 0;
  while (total < bytes.size()) {
    const zip_int64_t n = zip_fread(file, bytes.data() + total, bytes.size() - total);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  // A part that unpacks to other than its stated size (or fails its
  // checksum) is damaged, whatever it holds.
  char extra;
  const bool more = total == bytes.size() && zip_fread(file, &extra, 1) > 0;
  zip_fclose(file);
  if (total != bytes.size() || more) {
    bytes.clear();
    return Part::Damaged;
  }
  return Part::Read;
}

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string ResolvePartName(const std::string& base, const std::string& href) {
  std::string ref = href.substr(0, href.find('#'));
  if (ref.empty()) return {};
  // A scheme ("http:", "data:") points outside the package.
  const size_t colon = ref.find(':');
  if (colon != std::string::npos && ref.find('/') > colon) return {};
  std::string decoded;
  for (size_t i = 0; i < ref.size(); ++i) {
    // "%20" becomes 2 * 16 + 0 = 32, a blank; a "%" without two hex digits behind it is copied as
    // it is.
    if (ref[i] == '%' && i + 2 < ref.size() && HexValue(ref[i + 1]) >= 0 && HexValue(ref[i + 2]) >= 0) {
      decoded += static_cast<char>(HexValue(ref[i + 1]) * 16 + HexValue(ref[i + 2]));
      i += 2;
    } else {
      decoded += ref[i];
    }
  }
  // With the base "text/ch1.xml", "../img/a.png" joins to "text/../img/a.png" and comes out as
  // "img/a.png"; a leading slash starts at the package's root instead.
  std::string joined = decoded[0] == '/' ? decoded.substr(1) : base.substr(0, base.find_last_of('/') + 1) + decoded;
  std::vector<std::string> parts;
  for (size_t from = 0; from <= joined.size();) {
    size_t to = joined.find('/', from);
    if (to == std::string::npos) to = joined.size();
    const std::string piece = joined.substr(from, to - from);
    if (piece == "..") {
      if (parts.empty()) return {};
      parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    from = to + 1;
  }
  std::string name;
  for (const std::string& p : parts) name += (name.empty() ? "" : "/") + p;
  return name;
}

}  // namespace filters
