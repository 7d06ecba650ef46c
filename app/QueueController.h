#pragma once
// The pending queue: copies made while the Quillet is away, the queue dialog
// that offers them, and the sending of what waits there.
#include <functional>
#include <string>

#include "app/BatchLinks.h"
#include "app/WindowContext.h"
#include "send/QueueDialogModel.h"

namespace app {

class QueueController {
 public:
  // What the queue needs of the connection and of the batch that sends it.
  struct Links {
    std::function<bool()> isConnected;
    const std::string& currentDeviceFolder;
    BatchLinks batch;
    // The batch's modes the queue sets for its own sends: documents spoken
    // (the dialog's Send Audio) and audio books sent whole.
    bool& sendAudio;
    bool& wholeBookMode;
  };

  QueueController(WindowContext& context, Links links) : context_(context), links_(std::move(links)) {}
  QueueController(const QueueController&) = delete;
  QueueController& operator=(const QueueController&) = delete;

  // Copies a source into the queue: 1 to go on with the batch, 0 to stop.
  int QueueFile(const std::string& source, const std::string& deviceFolder, bool& queued);
  // Offers the queue; true when something was sent or deleted.
  bool ShowQueue();
  // Sends the talking books waiting in `booksFolder`; true when all went.
  bool SendQueuedBooks(const std::string& booksFolder);
  void SetQueueDialog(send::QueueDialogView* dialog) { queueDialog_ = dialog; }

 private:
  // The end of a queue send: what was sent, what stays.
  bool SendQueueNow(const std::string& pending);

  WindowContext& context_;
  Links links_;
  send::QueueDialogView* queueDialog_ = nullptr;
};

}  // namespace app
