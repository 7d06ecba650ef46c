/*
 * Reads a book's text file whole and turns it into UTF-8. ReadBookFile checks and reads the bytes,
 * and BookTextToUtf8 chooses a character set and converts them. DeclaredCharset looks at the first
 * bytes, then at the XML declaration and, for HTML, at meta elements. When that gives nothing
 * iconv can use, UTF-8 is tried strictly and windows-1252 comes last.
 */
#include "TextEncoding.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "BookFiles.h"

namespace reader {
namespace {

// How far into a file its character set is looked for: a meta element
// belongs at the start of the head.
constexpr size_t kDeclarationWindow = 8192;
const char kReplacement[] = "\xEF\xBF\xBD";

// The length is passed in because some prefixes hold zero bytes, at which strlen would stop.
bool StartsWith(const std::string& bytes, const char* prefix, size_t length) {
  return bytes.size() >= length && std::memcmp(bytes.data(), prefix, length) == 0;
}

// The value after `name` = in `text` (quoted or not), lower case.
std::string ValueAfter(const std::string& text, size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
  if (at < text.size() && (text[at] == '"' || text[at] == '\'')) ++at;
  // strchr also finds the terminator of its own list, so a zero byte ends the value as well.
  size_t end = at;
  while (end < text.size() && std::strchr(" \t\r\n\"';>/?", text[end]) == nullptr) ++end;
  return LowerAscii(text.substr(at, end - at));
}

// Only white space may come before the declaration. If its "?>" is not within `head`, the rest of
// `head` is searched. An encoding="UTF-8" gives "utf-8".
std::string XmlDeclarationEncoding(const std::string& head) {
  size_t start = head.find_first_not_of(" \t\r\n");
  if (start == std::string::npos || head.compare(start, 5, "<?xml") != 0) return {};
  const size_t end = head.find("?>", start);
  const std::string declaration = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
  const size_t key = declaration.find("encoding");
  if (key == std::string::npos) return {};
  const size_t equals = declaration.find('=', key);
  return equals == std::string::npos ? std::string() : ValueAfter(declaration, equals + 1);
}

// Looks for the word anywhere in a tag, so it finds both <meta charset="utf-8"> and
// content="text/html; charset=utf-8". A meta element without a usable value does not end the
// search.
std::string MetaCharset(const std::string& head) {
  const std::string lower = LowerAscii(head);
  size_t at = 0;
  while ((at = lower.find("<meta", at)) != std::string::npos) {
    const size_t end = lower.find('>', at);
    const std::string tag = lower.substr(at, end == std::string::npos ? std::string::npos : end - at);
    const size_t charset = tag.find("charset");
    if (charset != std::string::npos) {
      // 7 is the length of "charset".
      size_t equals = charset + 7;
      while (equals < tag.size() && (tag[equals] == ' ' || tag[equals] == '\t')) ++equals;
      if (equals < tag.size() && tag[equals] == '=') {
        std::string value = ValueAfter(tag, equals + 1);
        if (!value.empty()) return value;
      }
    }
    if (end == std::string::npos) break;
    // `end` lies beyond the "<meta" just found, so each turn moves forward and the loop ends.
    at = end;
  }
  return {};
}

// Converts with iconv; each byte the set does not allow becomes U+FFFD.
// False when iconv does not know the set. `clean` tells whether every byte
// was valid.
bool Convert(const std::string& bytes, const char* charset, std::string& out, bool& clean) {
  iconv_t cd = iconv_open("UTF-8", charset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  // Leaves room for characters that grow in UTF-8: 800 bytes reserve 916. It is only a first
  // guess; the string can still grow.
  out.reserve(bytes.size() + bytes.size() / 8 + 16);
  clean = true;
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char buffer[16384];
  while (inLeft > 0) {
    char* to = buffer;
    size_t toLeft = sizeof buffer;
    const size_t r = iconv(cd, &in, &inLeft, &to, &toLeft);
    out.append(buffer, static_cast<size_t>(to - buffer));
    if (r != static_cast<size_t>(-1)) continue;
    // The buffer was full. Its content is already appended and `in` has moved on, so the next turn
    // continues from there.
    if (errno == E2BIG) continue;
    // An invalid or cut-off sequence: one replacement character for its
    // first byte, then on with the next.
    clean = false;
    out += kReplacement;
    ++in;
    --inLeft;
    // Puts the converter back in its initial state, so that the broken sequence does not affect
    // the bytes after it.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return true;
}

// The name iconv knows for a declared set; windows-1252 stands for the
// sets that browsers read as it.
std::string IconvName(const std::string& declared) {
  static const std::set<std::string> kWindows1252 = {
      "iso-8859-1", "iso8859-1", "latin1", "latin-1", "l1", "cp819", "ibm819", "iso_8859-1", "us-ascii", "ascii",
      "windows-1252", "cp1252", "x-cp1252"};
  if (kWindows1252.count(declared)) return "WINDOWS-1252";
  if (declared == "utf8") return "UTF-8";
  // A name iconv does not know makes Convert return false, and BookTextToUtf8 then goes on as if
  // none were declared.
  return declared;
}

// Meant for converted text, where a mark carried over from UTF-16 input is these same three bytes.
void DropByteOrderMark(std::string& text) {
  if (StartsWith(text, "\xEF\xBB\xBF", 3)) text.erase(0, 3);
}

}  // namespace

std::string DeclaredCharset(const std::string& bytes, bool html) {
  if (StartsWith(bytes, "\xEF\xBB\xBF", 3)) return "utf-8";
  // The UTF-32 marks are tested before the UTF-16 ones because FF FE 00 00 also begins with FF FE.
  if (StartsWith(bytes, "\xFF\xFE\0\0", 4)) return "utf-32le";
  if (StartsWith(bytes, "\0\0\xFE\xFF", 4)) return "utf-32be";
  if (StartsWith(bytes, "\xFF\xFE", 2)) return "utf-16le";
  if (StartsWith(bytes, "\xFE\xFF", 2)) return "utf-16be";
  // Without a mark, "<?" in UTF-16 shows by its zero bytes: 3C 00 3F 00 is little-endian. The
  // plain search for "<?xml" below would miss it.
  if (StartsWith(bytes, "<\0?\0", 4)) return "utf-16le";
  if (StartsWith(bytes, "\0<\0?", 4)) return "utf-16be";
  const std::string head = bytes.substr(0, kDeclarationWindow);
  std::string charset = XmlDeclarationEncoding(head);
  if (charset.empty() && html) charset = MetaCharset(head);
  return charset;
}

std::string BookTextToUtf8(const std::string& bytes, bool html) {
  const std::string declared = DeclaredCharset(bytes, html);
  std::string out;
  bool clean = true;
  // `clean` is not consulted here: a declared set is kept even when some bytes had to be replaced.
  if (!declared.empty() && Convert(bytes, IconvName(declared).c_str(), out, clean)) {
    DropByteOrderMark(out);
    return out;
  }
  // Nothing (usable) declared: UTF-8 when it is, else what older books use.
  if (Convert(bytes, "UTF-8", out, clean) && clean) {
    DropByteOrderMark(out);
    return out;
  }
  // Convert empties `out` first, so nothing of the UTF-8 attempt remains.
  Convert(bytes, "WINDOWS-1252", out, clean);
  return out;
}

bool ReadBookFile(const std::string& path, bool html, std::string& text, std::string& error) {
  text.clear();
  // O_NONBLOCK keeps open from waiting on a pipe that has no writer. The type and size are then
  // taken from the open descriptor, so they belong to the very file that is read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) close(fd);
    error = "Cannot read " + path + ".";
    return false;
  }
  if (static_cast<uint64_t>(st.st_size) > kMaxBookFileBytes) {
    close(fd);
    error = path + " is larger than any file of a book (" + std::to_string(st.st_size >> 20) + " MB; at most " +
            std::to_string(kMaxBookFileBytes >> 20) + " MB).";
    return false;
  }
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t got = 0;
  // read may return less than asked for or be interrupted. A file that has become shorter since
  // fstat gives 0 early and is refused by the size check below.
  while (got < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (got != bytes.size()) {
    error = "Cannot read " + path + ".";
    return false;
  }
  text = BookTextToUtf8(bytes, html);
  return true;
}

}  // namespace reader
