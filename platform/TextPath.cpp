/*
 * Stateless helpers that join, trim, split, compare and display paths and names as byte strings.
 * Case folding touches only A to Z, so UTF-8 sequences pass through unchanged and the locale has
 * no influence. VisibleName builds its replacement characters with AppendUtf8.
 */
#include "platform/TextPath.h"

#include <algorithm>

namespace platform {

// An empty folder returns the name as it stands, leading "/" included. Otherwise "/a/" and "/b"
// give "/a/b".
std::string JoinNative(std::string_view folder, std::string_view name) {
  std::string out(folder);
  if (out.empty()) return std::string(name);
  // Only "/" separates native paths: a "\" at either end belongs to a name.
  if (out.back() != '/') out += '/';
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  out += name;
  return out;
}

std::string TrimTrailingSeparators(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

std::string NativeNamePart(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  size_t slash = path.rfind('/');
  // A lone "/" is returned as it is, while "/a/b/" gives "b".
  if (slash == std::string_view::npos || path.size() == 1) return std::string(path);
  return std::string(path.substr(slash + 1));
}

std::string ToLowerAscii(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ToLowerAscii(a) == ToLowerAscii(b);
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    // The lead byte holds the top bits and each following byte six more: U+00E9 becomes C3 A9.
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string TrimBlanks(std::string_view text) {
  const size_t b = text.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1));
}

std::string VisibleName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters
    // without this cast. A line feed (0x0A) becomes U+240A, written as E2 90 8A.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20) AppendUtf8(out, 0x2400 + byte);
    else if (byte == 0x7F) AppendUtf8(out, 0x2421);
    else out += c;
  }
  return out;
}

}  // namespace platform
