/*
 * Works on the path texts alone and asks no device. CleanDeviceFolderName trims blanks before
 * StripDrivePrefixes runs, because that one looks for the colon only at the second character.
 */
#include "core/DevicePaths.h"

#include <algorithm>

namespace core {

std::string JoinPath(std::string first, std::string second) {
  if (!first.empty()) {
    while (!first.empty() && first.back() == '\\') first.pop_back();
    first += '\\';
  }
  if (!second.empty()) {
    // Leading "\" of the second piece go too, so "\Books" and "\a.txt" still join with one; a
    // piece of nothing but "\" becomes empty.
    size_t b = second.find_first_not_of('\\');
    second = b == std::string::npos ? std::string() : second.substr(b);
    while (!second.empty() && second.back() == '\\') second.pop_back();
  }
  std::string joined = first + second;
  if (joined != "\\") {
    while (!joined.empty() && joined.back() == '\\' && !(joined.size() >= 2 && joined[joined.size() - 2] == ':')) {
      joined.pop_back();
    }
  }
  return joined;
}

std::string StripDrivePrefixes(std::string text) {
  while (text.size() >= 2 && text[1] == ':') text.erase(0, 2);
  return text;
}

std::string CleanDeviceFolderName(std::string text, bool firstLevelOnly) {
  size_t b = text.find_first_not_of(" \t\r\n");
  size_t e = text.find_last_not_of(" \t\r\n");
  text = b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
  text = StripDrivePrefixes(text);
  std::string out;
  for (char c : text) {
    if (c == ':' || c == '"' || c == '|' || c == '<' || c == '>' || c == '*' || c == '?') continue;
    out += c == '/' ? '\\' : c;
  }
  if (out.size() > 1) {
    while (out.size() > 1 && out.back() == '\\') out.pop_back();
  }
  if (firstLevelOnly && out.size() > 1) {
    // Searching from 1 skips the leading "\", which would otherwise count as the end of the level:
    // "\Books\Sub" is cut at 6.
    size_t cut = out.find('\\', 1);
    if (cut != std::string::npos) out.erase(cut);
  }
  return out;
}

std::string ParentDeviceFolder(const std::string& folder) {
  size_t cut = folder.rfind('\\');
  if (cut == std::string::npos || cut <= 1) return "\\";
  return folder.substr(0, cut);
}

}  // namespace core
