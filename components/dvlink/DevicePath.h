#pragma once
// Device paths: "\"-joined names below the card root, matched without regard
// to case as on the device's FAT card. Nothing here ever leads outside the
// root: ".." is refused, links are refused, and the library's own names
// (".quillet" at the root, temporary files) cannot be named.
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "Status.h"

namespace dvlink {

inline constexpr const char* kTempPrefix = ".qltmp-";

// The name as the card compares it: ASCII and Latin-1 letters in lower case.
std::string FoldName(std::string_view name);

// Names the library keeps for itself and never shows.
bool IsHiddenName(std::string_view name, bool atRoot);

// Whether a new file or folder may carry this name on the card.
bool IsValidNewName(std::string_view name);

// Splits a device path into the names below the root. A path that begins with
// the root text or with a separator is absolute; others are relative to
// `current`. Both "\" and "/" separate names; empty names and "." are skipped.
Status SplitDevicePath(std::string_view path, const std::string& rootText,
                       const std::vector<std::string>& current, std::vector<std::string>& names);

struct ResolvedPath {
  std::string native;                  // the full native path
  std::string parent;                  // the native folder that holds it
  std::vector<std::string> realNames;  // names as stored; the last as given when missing
  bool exists = false;
  bool isFolder = false;

  std::string Key() const;  // realNames joined by "\": the attribute key
  std::string Name() const { return realNames.empty() ? std::string() : realNames.back(); }
};

// A case-insensitive index of the card folders a batch touches, so that a
// name that is not stored exactly as given is looked up without listing its
// folder again: sending thousands of files into one folder stays linear. The
// library keeps it current as it adds and removes names; a folder whose time
// of change is not the one last seen (changed from outside) is read again.
// It is forgotten when the batch ends.
class FolderIndex {
 public:
  // The stored name in the native `folder` that matches `name` without
  // regard to case; empty when there is none or the folder cannot be read.
  std::string Find(const std::string& folder, const std::string& name);
  // The library stored or removed a name in a folder.
  void Added(const std::string& folder, const std::string& name);
  void Removed(const std::string& folder, const std::string& name);
  void Clear() { folders_.clear(); }

 private:
  struct Folder {
    std::unordered_map<std::string, std::string> names;  // folded name -> stored name
    timespec changed{};
    ino_t inode = 0;
  };
  void Remember(const std::string& folder, Folder& f);

  std::unordered_map<std::string, Folder> folders_;
};

// Finds each name on the card. Every name but the last must be an existing
// folder (error 9 otherwise); the last may be missing. Links fail with error 5.
// With an index, names that differ in case are found through it.
Status ResolvePath(const std::string& root, const std::vector<std::string>& names, ResolvedPath& out,
                   FolderIndex* index = nullptr);

// "\" followed by the names joined with "\".
std::string DeviceText(const std::vector<std::string>& names);

}  // namespace dvlink
