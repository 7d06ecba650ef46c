/*
 * Prepares text and tables for the braille translator. Braille is decoded from UTF-8 to one code
 * point per element, folded to lower-case forms in place, and encoded again after translation; bad
 * input turns into U+FFFD instead of stopping the conversion. Separately, ReadTableList picks the
 * table names out of an INI-like file and joins them into the comma-separated list that liblouis
 * takes.
 */
#include "components/qbx/QbxText.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace qbx {

std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte tells how many bytes follow: 0xE2 starts 1110, so two follow. A stray
    // continuation byte such as 0x80 matches no pattern and gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    bool valid = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
    for (int k = 1; valid && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) valid = false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, surrogates and values above U+10FFFF. The bytes C0 AF decode to
    // 0x2F, below the 0x80 minimum for two bytes, and so are refused. Testing valid first also
    // keeps extra = -1 from indexing kMin.
    if (valid && (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (!valid) {
      out.push_back(0xFFFD);
      // Steps over one byte only, so a valid character right after a broken lead byte is still
      // found.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      // For example U+00E9 becomes C3 A9: the upper five bits go in the first byte, the lower six
      // in the second.
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

void FoldAsciiBraille(std::u32string& text) {
  for (char32_t& c : text) {
    // The range stops before "_" (0x5F), which would otherwise become the control character 0x7F.
    if (c >= U'@' && c <= U'^') c += 0x20;  // covers "A"-"Z" and "@[\]^"
  }
}

namespace {
std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
}  // namespace

std::string ReadTableList(const std::string& tableFilePath, bool& readable) {
  readable = false;
  // Checked before opening because a directory can open as a stream on some systems, which would
  // make readable true.
  if (!IsFile(tableFilePath)) return {};
  std::ifstream in(tableFilePath);
  if (!in) return {};
  readable = true;
  const size_t slash = tableFilePath.find_last_of('/');
  // Names are resolved against the table file's folder, or the current one when the path has no
  // slash.
  const std::string folder = slash == std::string::npos ? "." : tableFilePath.substr(0, slash);
  std::string line, section, names;
  while (std::getline(in, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = Trim(line.substr(1, line.size() - 2));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos || section != "BackTranslation" || Trim(line.substr(0, eq)) != "Tables") continue;
    // A later Tables line in the section replaces an earlier one; the lists are not joined.
    names = Trim(line.substr(eq + 1));
  }
  std::string list;
  std::stringstream parts(names);
  std::string name;
  while (std::getline(parts, name, ',')) {
    name = Trim(name);
    if (name.empty()) continue;
    // A bare name with no file beside the table file stays as written, as does any name that
    // already has a slash.
    if (name.find('/') == std::string::npos && IsFile(folder + "/" + name)) name = folder + "/" + name;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

}  // namespace qbx
