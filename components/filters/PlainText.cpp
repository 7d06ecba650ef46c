/*
 * Turns bytes of an unknown encoding into UTF-8. The first bytes decide the charset once, and a
 * converter made from it then takes the input in pieces. Feed must come before Finish, which
 * converts what a piece's edge left over. The file reader passes each converted piece on at once,
 * so it never holds the whole file.
 */
#include "PlainText.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <fcntl.h>
#include <unistd.h>
#include <uchardet.h>
#include <vector>

namespace filters {
namespace {

constexpr size_t kPiece = 1 << 20;
const char kReplacement[] = "\xEF\xBF\xBD";

bool IsUtf8(const unsigned char* p, size_t size, bool mayBeCut) {
  size_t i = 0;
  while (i < size) {
    unsigned char c = p[i];
    // n counts the continuation bytes that must follow; 9 marks a byte that cannot start a
    // character, such as 0x80 or 0xC1.
    size_t n = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 && c >= 0xC2 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 && c <= 0xF4 ? 3 : 9;
    if (n == 9) return false;
    if (i + n >= size && n > 0) return mayBeCut && i + n >= size;  // a character cut by the sample's end
    for (size_t k = 1; k <= n; ++k)
      if ((p[i + k] & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

// UTF-16 without a mark: Latin text has a zero in every other byte.
const char* Utf16ByZeros(const unsigned char* p, size_t size) {
  size_t sample = size < 4096 ? size : 4096;
  // An even sample keeps p[i + 1] in range.
  sample &= ~size_t(1);
  if (sample < 4) return nullptr;
  size_t evenZeros = 0, oddZeros = 0;
  for (size_t i = 0; i < sample; i += 2) {
    if (p[i] == 0) ++evenZeros;
    if (p[i + 1] == 0) ++oddZeros;
  }
  const size_t units = sample / 2;
  // With 4096 bytes there are 2048 units: at least 1434 odd zeros and at most 204 even ones mean
  // little-endian. Needing both keeps long runs of zeros from matching.
  if (oddZeros * 10 >= units * 7 && evenZeros * 10 < units) return "UTF-16LE";
  if (evenZeros * 10 >= units * 7 && oddZeros * 10 < units) return "UTF-16BE";
  return nullptr;
}

}  // namespace

Charset DetectCharset(const char* data, size_t size) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return {"UTF-8", 3};
  if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) return {"UTF-16LE", 2};
  if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) return {"UTF-16BE", 2};
  // Must run before the UTF-8 test, which accepts zero bytes and would take unmarked UTF-16 Latin
  // text for UTF-8.
  if (const char* utf16 = Utf16ByZeros(p, size)) return {utf16, 0};
  if (IsUtf8(p, size, true)) return {"UTF-8", 0};
  std::string name;
  if (uchardet_t detector = uchardet_new()) {
    if (uchardet_handle_data(detector, data, size) == 0) {
      uchardet_data_end(detector);
      name = uchardet_get_charset(detector);
    }
    uchardet_delete(detector);
  }
  // Windows-1252 is what ISO-8859-1 texts really are (curly quotes, dashes),
  // and what a text is taken for when nothing is known.
  if (name.empty() || name == "ASCII" || name == "ISO-8859-1" || name == "UTF-8") name = "WINDOWS-1252";
  // The detector may name an encoding that iconv lacks, so the name is tried before it is
  // returned.
  iconv_t probe = iconv_open("UTF-8", name.c_str());
  if (probe == reinterpret_cast<iconv_t>(-1)) return {"WINDOWS-1252", 0};
  iconv_close(probe);
  return {name, 0};
}

Utf8Converter::Utf8Converter(const Charset& charset)
    : cd_(iconv_open("UTF-8", charset.name.c_str())),
      unitSize_(charset.name.rfind("UTF-16", 0) == 0 ? 2 : 1),
      toSkip_(charset.markBytes) {
  // unitSize_ has to follow the encoding really opened, or errors would skip two bytes of
  // single-byte text.
  if (cd_ == reinterpret_cast<iconv_t>(-1)) {
    cd_ = iconv_open("UTF-8", "WINDOWS-1252");
    unitSize_ = 1;
  }
}

Utf8Converter::~Utf8Converter() {
  if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
}

void Utf8Converter::Feed(const char* data, size_t size, std::string& out) {
  // The mark may be spread over several pieces, so toSkip_ counts down across calls.
  if (toSkip_ > 0) {
    size_t skip = size < toSkip_ ? size : toSkip_;
    data += skip;
    size -= skip;
    toSkip_ -= skip;
  }
  pending_.append(data, size);
  Convert(false, out);
}

void Utf8Converter::Finish(std::string& out) { Convert(true, out); }

void Utf8Converter::Convert(bool final, std::string& out) {
  if (cd_ == reinterpret_cast<iconv_t>(-1)) {
    pending_.clear();
    return;
  }
  char* in = pending_.data();
  size_t inLeft = pending_.size();
  char buffer[16384];
  while (inLeft > 0) {
    char* o = buffer;
    size_t oLeft = sizeof buffer;
    size_t r = iconv(cd_, &in, &inLeft, &o, &oLeft);
    out.append(buffer, static_cast<size_t>(o - buffer));
    if (r != static_cast<size_t>(-1)) continue;
    // The output buffer is full; in and inLeft have already moved on, so the next round resumes
    // there.
    if (errno == E2BIG) continue;
    if (errno == EINVAL && !final) break;  // a character cut by the piece's end
    // Not text in this encoding (or cut at the very end): one stand-in.
    out += kReplacement;
    // Skipping a whole unit keeps UTF-16 aligned; a lone last byte skips just itself.
    size_t skip = inLeft < unitSize_ ? inLeft : unitSize_;
    in += skip;
    inLeft -= skip;
    // Returns iconv to its initial shift state after the error.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  }
  // Keeps only the unread tail: if a piece ends in C3, that byte waits for the A9 that completes
  // "é".
  pending_.erase(0, pending_.size() - inLeft);
}

std::string ConvertToUtf8(const std::string& raw) {
  Utf8Converter converter(DetectCharset(raw.data(), raw.size() < kPiece ? raw.size() : kPiece));
  std::string out;
  converter.Feed(raw.data(), raw.size(), out);
  converter.Finish(out);
  return out;
}

bool ReadPlainTextFile(const std::string& path, TextBuilder& out) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> piece(kPiece);
  std::string converted;
  bool ok = true;
  std::unique_ptr<Utf8Converter> converter;
  while (!out.Full()) {
    ssize_t n = read(fd, piece.data(), piece.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    // Only the first read picks the charset. An empty file gets here with n == 0 and counts as
    // UTF-8.
    if (!converter) converter = std::make_unique<Utf8Converter>(DetectCharset(piece.data(), static_cast<size_t>(n)));
    if (n == 0) {
      converter->Finish(converted);
      out.Literal(converted);
      break;
    }
    converter->Feed(piece.data(), static_cast<size_t>(n), converted);
    // A cut character is still in pending_, not in converted; the builder would replace its halves
    // with U+FFFD.
    out.Literal(converted);
    converted.clear();
  }
  close(fd);
  return ok;
}

}  // namespace filters
