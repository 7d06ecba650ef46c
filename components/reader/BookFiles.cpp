/*
 * Resolves references in two separate steps. ResolveReference works on text alone: it splits off
 * the fragment, decodes and normalizes the rest, and compares the result with the book folder.
 * FindExistingFile then takes such a path to the disk, first as spelled and then component by
 * component without regard to case. Its answers, including empty ones, stay in a static map.
 */
#include "BookFiles.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>
#include <unordered_map>

namespace reader {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" that is not followed by two hex digits stays as it is, so "100%" survives. Decoded
// characters are not looked at again: "%2520" becomes "%20".
std::string PercentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int high = HexValue(text[i + 1]);
      int low = HexValue(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Compares text only, so both paths must be in normal form and the folder must not be empty. The
// separator check keeps "/books/ab/x" from counting as inside "/books/a"; the folder itself does
// not count as inside either.
bool IsInside(const std::string& folder, const std::string& path) {
  if (path.size() <= folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return folder.back() == '/' || path[folder.size()] == '/';
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string LookUpFile(const std::string& path);

// Joins an absolute folder and a relative path, resolving "." and ".."
// segments and repeated separators.
std::string NormalJoin(const std::string& folder, const std::string& relative) {
  // Works as a stack of segments, so ".." removes the one before it and does nothing at the root.
  // "/books/a/text" with "../audio/./x.mp3" gives "/books/a/audio/x.mp3".
  std::vector<std::string> parts;
  auto add = [&parts](const std::string& text) {
    size_t start = 0;
    while (start <= text.size()) {
      size_t slash = text.find('/', start);
      size_t end = slash == std::string::npos ? text.size() : slash;
      std::string part = text.substr(start, end - start);
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(std::move(part));
      }
      start = end + 1;
    }
  };
  add(folder);
  add(relative);
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

}  // namespace

// Only A to Z change; the bytes of other UTF-8 letters stay, so names that differ in the case of
// an accented letter do not match.
std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string FileNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A refused reference has an empty path but keeps its fragment, so callers must test the path. The
// fragment is passed on undecoded.
Reference ResolveReference(const std::string& bookFolder, const std::string& fromFile,
                           const std::string& href) {
  Reference result;
  std::string target = href;
  // The fragment is cut off before decoding, so that "%23" can stand for a "#" within a file name.
  size_t hash = target.find('#');
  if (hash != std::string::npos) {
    result.fragment = target.substr(hash + 1);
    target.erase(hash);
  }
  // Leading and trailing blanks turn up in hand-made books.
  while (!target.empty() && (target.front() == ' ' || target.front() == '\t')) target.erase(0, 1);
  while (!target.empty() && (target.back() == ' ' || target.back() == '\t')) target.pop_back();
  // Decoding comes before the checks below, so an encoded backslash, colon or slash is treated
  // like a plain one.
  target = PercentDecode(target);
  for (char& c : target)
    if (c == '\\') c = '/';
  if (target.empty()) target = FileNameOf(fromFile);  // "#id" refers to the same file
  if (target.find(':') != std::string::npos || target.front() == '/') return result;  // URLs, absolute paths

  std::string normal = NormalJoin(FolderOf(fromFile), target);
  if (IsInside(bookFolder, normal)) result.path = normal;
  return result;
}

std::string FindExistingFile(const std::string& path) {
  if (path.empty()) return {};
  // A book refers to the same few files thousands of times; the program is
  // short-lived, so the answers are kept for its run.
  static std::unordered_map<std::string, std::string> known;
  auto found = known.find(path);
  if (found != known.end()) return found->second;
  std::string result = LookUpFile(path);
  known.emplace(path, result);
  return result;
}

namespace {

// Expects an absolute path: the walk starts after the leading slash and builds the real spelling
// from the root down.
std::string LookUpFile(const std::string& path) {
  if (Exists(path)) return path;
  // Walk the components from the root, matching each missing one without case.
  std::string built;
  size_t start = 1;
  built = "";
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    std::string candidate = built + "/" + part;
    // An exact name wins over one that differs in case, and the folder is listed only when the
    // exact name is missing. Among several such names the first one readdir gives is taken.
    if (!Exists(candidate)) {
      std::string wanted = LowerAscii(part);
      std::string found;
      if (DIR* dir = opendir(built.empty() ? "/" : built.c_str())) {
        while (dirent* entry = readdir(dir)) {
          if (LowerAscii(entry->d_name) == wanted) {
            found = entry->d_name;
            break;
          }
        }
        closedir(dir);
      }
      // No match, or a folder that cannot be opened, ends the search with an empty result.
      if (found.empty()) return {};
      candidate = built + "/" + found;
    }
    built = candidate;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return built;
}

}  // namespace

}  // namespace reader
