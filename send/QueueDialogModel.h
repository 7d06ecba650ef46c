#pragma once
// The queue dialog without its window: what it shows, which buttons act, and
// the removal of single entries. The wx dialog shows it; the main window's
// controller acts on the button that ended it.
#include <string>
#include <vector>

#include "send/PendingQueue.h"

namespace send {

// How the queue dialog ended.
enum class QueueChoice { Close, SendNow, SendAudio, Browse, DeleteAll };

class QueueDialogModel {
 public:
  QueueDialogModel(std::string pending, bool connected, std::string deviceFolder);

  static constexpr const char* kCaption = "Quillet Queue Management";
  static constexpr const char* kIntro = "You have files waiting to be sent to the Quillet.";

  // "Quillet folder: \Books": where the files at the top of the queue go.
  std::string FolderLine() const;
  // What the user should know beyond the list: no device, books that go first.
  std::string NoteLine() const;
  const std::vector<QueuedItem>& Items() const { return items_; }
  size_t BookCount() const;

  // Send Now needs the Quillet; Send Audio stays enabled and says that the
  // Quillet is needed when pressed without it.
  bool SendNowEnabled() const { return connected_; }
  bool SendAudioEnabled() const { return true; }

  // Removes the entries at these lines (a copy, or a whole book) from the
  // queue. Returns the line the caret goes to afterwards (the entry that
  // followed the first one removed; -1 when the list is empty); names of
  // entries that could not be removed go to `failed`.
  int RemoveLines(const std::vector<int>& lines, std::vector<std::string>& failed);
  void Reload();

 private:
  std::string pending_;
  bool connected_;
  std::string deviceFolder_;
  std::vector<QueuedItem> items_;
};

// The window that shows the model; the wx dialog implements it.
class QueueDialogView {
 public:
  virtual ~QueueDialogView() = default;
  virtual QueueChoice ShowQueueDialog(QueueDialogModel& model) = 0;
};

}  // namespace send
