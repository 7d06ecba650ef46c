#pragma once
// Reading and replacing the small files of the desktop integration. A file
// is replaced whole (a temporary file renamed over it), so a crash never
// leaves half an entry; a user's file that is a link (dotfiles kept in a
// repository) is written where the link leads and stays a link.
#include <string>
#include <sys/types.h>

namespace shell {

// The content of a regular file of at most 4 MiB; false otherwise.
bool ReadSmallFile(const std::string& path, std::string& text);

// Writes the file anew with the content; `mode` for a new file, an existing
// one keeps its own. Creates missing folders.
bool ReplaceFile(const std::string& path, const std::string& content, mode_t mode);

// Removes a file or link; true when it is gone (also when it was missing).
bool RemoveFile(const std::string& path);

// Removes the folder when it is empty, then each empty parent up to, not
// including, `stopAt`.
void RemoveEmptyFolders(const std::string& folder, const std::string& stopAt);

// True when the text carries our generated-file marker.
bool IsOurs(const std::string& text);

}  // namespace shell
