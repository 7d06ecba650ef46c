/*
 * Holds a snapshot of the queue in items_, from which the note, the count and the list are made;
 * the lines given to RemoveLines are indexes into it and hold only until the next Reload.
 */
#include "send/QueueDialogModel.h"

#include <algorithm>

namespace send {

QueueDialogModel::QueueDialogModel(std::string pending, bool connected, std::string deviceFolder)
    : pending_(std::move(pending)), connected_(connected), deviceFolder_(std::move(deviceFolder)) {
  Reload();
}

void QueueDialogModel::Reload() { items_ = ListQueue(pending_); }

std::string QueueDialogModel::FolderLine() const {
  return "Quillet folder: " + (deviceFolder_.empty() ? std::string("\\") : deviceFolder_);
}

size_t QueueDialogModel::BookCount() const {
  return static_cast<size_t>(std::count_if(items_.begin(), items_.end(), [](const QueuedItem& i) { return i.book; }));
}

std::string QueueDialogModel::NoteLine() const {
  std::string note;
  if (!connected_) note = "The Quillet is not connected.";
  if (size_t books = BookCount(); books > 0) {
    if (!note.empty()) note += " ";
    // Send Now sends the books first, each whole when it fits.
    note += books == 1 ? std::string("1 talking book is queued; Send Now sends it first.")
                       : std::to_string(books) + " talking books are queued; Send Now sends them first.";
  }
  return note;
}

int QueueDialogModel::RemoveLines(const std::vector<int>& lines, std::vector<std::string>& failed) {
  // The binary search below needs the order, and a repeated line would be removed twice and the
  // second try reported as failed.
  std::vector<int> sorted(lines);
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  sorted.erase(std::remove_if(sorted.begin(), sorted.end(),
                              [this](int l) { return l < 0 || l >= static_cast<int>(items_.size()); }),
               sorted.end());
  if (sorted.empty()) return items_.empty() ? -1 : 0;
  // The entry after the first one removed that stays in the list.
  std::string follower;
  for (int l = sorted.front() + 1; l < static_cast<int>(items_.size()); ++l) {
    if (!std::binary_search(sorted.begin(), sorted.end(), l)) {
      follower = items_[l].path;
      break;
    }
  }
  // Reload waits until all lines are handled, as it would renumber items_ under them.
  for (int l : sorted) {
    if (!RemoveQueuedItem(pending_, items_[l])) failed.push_back(items_[l].shown);
  }
  Reload();
  if (items_.empty()) return -1;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].path == follower) return static_cast<int>(i);
  }
  // Nothing followed: the caret goes to the entry before, the last one.
  return std::min(sorted.front(), static_cast<int>(items_.size()) - 1);
}

}  // namespace send
