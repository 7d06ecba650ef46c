#pragma once
// The pending queue: copies of files sent while the Quillet was away, kept in
// a folder tree until it comes back. Where a copy lies says which device
// folder it goes to (a file at the top goes to the device folder current when
// the queue is sent; "Books/Fiction/a.txt" goes to Books\Fiction below it).
// Talking books wait in the folder "DTBS", one folder per book. No list file
// is kept: the tree is the queue.
#include <cstddef>
#include <string>
#include <vector>

namespace send {

// The folder below the pending folder that holds copies for a device folder:
// "/" becomes "\", leading and trailing "\" go, and the levels are joined
// with "/" ("\Books\Fiction" and "Books/Fiction/" both give "Books/Fiction").
// Empty for the current folder ("" or "\"). False when a level is "." or
// "..", which would lead out of the pending folder.
bool PendingSubfolder(const std::string& deviceFolder, std::string& subfolder);

// Makes every level of the device folder's place below `pending`; false when
// one cannot be made (or is a file, or would leave the pending folder).
bool MakePendingFolders(const std::string& pending, const std::string& deviceFolder);

// Copies `source` into `folder` under its own name, replacing a copy of that
// name. The copy is written under a temporary name in `workFolder` (on the
// same file system), flushed and then renamed into place, so a crash never
// leaves a half copy that would later be sent as whole. The copy is writable
// by its owner whatever the source's mode. On failure `error` says why.
bool CopyIntoQueue(const std::string& source, const std::string& folder, const std::string& workFolder,
                   std::string& error);

// Removes the subfolders of `folder` with their trees. With `deleteFiles` the
// files go too (the folder's own files included); without it only folders
// that are empty go, which keeps every copy that was not sent. Links are
// removed as files and never followed.
void ClearFolderTree(const std::string& folder, bool deleteFiles);

// True when the pending folder holds at least one entry.
bool HasQueuedEntries(const std::string& pending);

// "DTBS" in any case: the folder of talking books waiting to be sent.
bool IsBooksFolderName(const std::string& name);

// The entries of a folder (names only, no "." or ".."), sorted so the queue
// is sent in the same order every time.
std::vector<std::string> FolderEntries(const std::string& folder);

// What the queue holds, for the queue dialog.
struct QueuedItem {
  std::string path;   // the copy (or the book's folder) on the PC
  std::string shown;  // "report.txt", "Docs\report.txt", "Talking book: Moby Dick"
  bool book = false;
};
std::vector<QueuedItem> ListQueue(const std::string& pending);

// Removes one queued copy or book and the folders it leaves empty (the
// pending folder itself stays); false when it could not be removed.
bool RemoveQueuedItem(const std::string& pending, const QueuedItem& item);

// The words that end a batch queued while the Quillet is away: "Queued 3
// files.", or how many of them were queued when the batch stopped early.
std::string QueueEndText(int queued, int total);

}  // namespace send
