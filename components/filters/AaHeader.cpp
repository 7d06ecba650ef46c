#include "AaHeader.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace filters {
namespace {

// Bounds of their own, beside the bytes there are: a book has a handful of
// blocks and a few dozen pairs.
constexpr uint32_t kMaxTocEntries = 64;
constexpr uint32_t kMaxPairs = 4096;
constexpr uint32_t kMaxKey = 256;
constexpr size_t kMaxShownValue = 16384;

class Cursor {
 public:
  Cursor(const unsigned char* data, size_t size, size_t at = 0) : data_(data), size_(size), at_(at) {}
  bool U8(uint8_t& v) {
    if (at_ >= size_) return false;
    v = data_[at_++];
    return true;
  }
  bool U32(uint32_t& v) {
    if (size_ < 4 || at_ > size_ - 4) return false;
    v = uint32_t(data_[at_]) << 24 | uint32_t(data_[at_ + 1]) << 16 | uint32_t(data_[at_ + 2]) << 8 | data_[at_ + 3];
    at_ += 4;
    return true;
  }
  bool Bytes(uint32_t n, std::string& out) {
    if (at_ > size_ || n > size_ - at_) return false;
    out.assign(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return true;
  }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t at_;
};

bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// A value as UTF-8 text for the pane and the speech engine: Latin-1 when it
// is not UTF-8, control characters made spaces, a NUL ends it, long values
// cut at a character's edge.
std::string ValueText(std::string value) {
  if (size_t nul = value.find('\0'); nul != std::string::npos) value.erase(nul);
  if (!IsUtf8(value)) {
    std::string utf8;
    for (unsigned char c : value) {
      if (c < 0x80) {
        utf8 += static_cast<char>(c);
      } else {
        utf8 += static_cast<char>(0xC0 | (c >> 6));
        utf8 += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    value.swap(utf8);
  }
  for (char& c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  if (value.size() > kMaxShownValue) {
    size_t end = kMaxShownValue;
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80) --end;
    value.erase(end);
  }
  size_t first = value.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return value.substr(first, value.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool ParseAaHeader(const unsigned char* data, size_t size, AaInfo& info) {
  info = {};
  if (!data) return false;
  Cursor head(data, size);
  uint32_t fileSize = 0, magic = 0, tocCount = 0, zero = 0;
  if (!head.U32(fileSize) || !head.U32(magic) || magic != kAaMagic || !head.U32(tocCount) || !head.U32(zero))
    return false;
  if (tocCount < 2 || tocCount > kMaxTocEntries) return false;
  uint32_t index = 0, offset = 0, blockSize = 0;
  for (uint32_t i = 0; i < 2; ++i)
    if (!head.U32(index) || !head.U32(offset) || !head.U32(blockSize)) return false;
  // The dictionary block must lie wholly within the bytes read.
  if (offset >= size || blockSize > size - offset) return false;
  Cursor dictionary(data, size_t(offset) + blockSize, offset);
  uint32_t pairs = 0;
  if (!dictionary.U32(pairs) || pairs > kMaxPairs) return false;
  // Filled only once every pair was read: a broken header tells nothing.
  AaInfo found;
  for (uint32_t i = 0; i < pairs; ++i) {
    uint8_t marker = 0;
    uint32_t keyLength = 0, valueLength = 0;
    std::string key, value;
    if (!dictionary.U8(marker) || !dictionary.U32(keyLength) || !dictionary.U32(valueLength)) return false;
    if (keyLength > kMaxKey || !dictionary.Bytes(keyLength, key) || !dictionary.Bytes(valueLength, value)) return false;
    if (key == "title") found.title = ValueText(std::move(value));
    else if (key == "description") found.description = ValueText(std::move(value));
  }
  info = std::move(found);
  return true;
}

bool ReadAaHeader(const std::string& path, AaInfo& info) {
  info = {};
  // Never waits on a FIFO or a device named like a book.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  std::vector<unsigned char> data(std::min<size_t>(static_cast<size_t>(st.st_size), kAaHeaderReadLimit));
  size_t got = 0;
  while (got < data.size()) {
    ssize_t n = read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  return ParseAaHeader(data.data(), got, info);
}

}  // namespace filters
