#pragma once
// Installing a program update: the verified zip archive is unpacked into a
// new folder beside the program folder, which is then swapped in with one
// rename. The old folder stays beside it until the updated program's first
// run clears it, so a broken-off install never leaves a half program.
#include <string>

namespace updater {

// True when the user may replace the folder: it and its parent are writable
// and belong to the user, and no package manager installed it. A system
// package's folder is not, not even for root: the package's install record
// (common/installed/Quillet Transfer.ini, which only the package brings)
// says that the package manager alone updates it.
bool CanReplaceFolder(const std::string& folder);

// Unpacks `archive` beside `folder`; the archive must hold `programName` as
// a regular file at its top. Entries that would leave the new folder (an
// absolute name, "..") and links are refused. On success `unpacked` is the
// new folder.
bool UnpackBeside(const std::string& archive, const std::string& folder, const std::string& programName,
                  std::string& unpacked);

// Swaps `unpacked` in place of `folder` in one step; the old folder moves to
// a hidden ".<name>.old.*" sibling.
bool SwapIn(const std::string& unpacked, const std::string& folder);

// Removes the siblings an install leaves: old folders, and new folders of
// installs that were broken off.
void RemoveLeftovers(const std::string& folder, bool oldOnes, bool unfinishedOnes);

// Starts a program detached from this process with one argument, as soon as
// the process `waitForPid` has ended.
bool StartDetached(const std::string& program, const std::string& argument, int waitForPid);

}  // namespace updater
