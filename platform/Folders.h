#pragma once
// Where things live on this machine: the running program, the XDG folders
// and the private folders the program keeps for itself.
#include <string>

namespace platform {

// Full path of the running program (/proc/self/exe); empty when unknown.
std::string ModulePath();

// The XDG base folders with their documented defaults below $HOME.
std::string HomeFolder();
std::string DataHome();    // $XDG_DATA_HOME or ~/.local/share
std::string ConfigHome();  // $XDG_CONFIG_HOME or ~/.config
std::string CacheHome();   // $XDG_CACHE_HOME or ~/.cache

// Creates each missing level of a folder (mode 0755 for new levels).
bool MakeFolders(const std::string& path);

// Creates the folder (and its parents) and makes sure it belongs to this
// user and nobody else can enter it: mode 0700, owner checked, no link.
// A folder owned by someone else is refused, never taken over.
bool EnsurePrivateFolder(const std::string& path);

// The per-user runtime folder: $XDG_RUNTIME_DIR/quillet-transfer, or
// /tmp/quillet-transfer-<uid>; private as above; empty when that fails.
std::string RuntimeFolder();

// The process's current working folder; empty when it cannot be read.
std::string CurrentFolder();

bool IsDirectory(const std::string& path);

// What a path leads to, links followed, asked without opening it (a FIFO or
// a device is never opened here). A link that leads nowhere is Missing.
enum class PathKind { Missing, RegularFile, Folder, Other };
// Which file a path leads to: its device and inode.
struct PathIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  auto operator<=>(const PathIdentity&) const = default;
};
PathKind KindOfPath(const std::string& path, PathIdentity* identity = nullptr);
bool IsRegularFile(const std::string& path);

}  // namespace platform
