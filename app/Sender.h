#pragma once
// Sending: gathering PC files and folders into the batch, walking the batch
// on the worker with its progress window and sounds, writing one file to
// the device (spoken first when asked), the read-back check at the end, and
// the lists of what did not arrive.
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/BatchLinks.h"
#include "app/Progress.h"
#include "app/WindowContext.h"
#include "platform/Folders.h"
#include "send/BatchEnd.h"
#include "send/SendOptions.h"
#include "send/SendRules.h"

namespace app {

class BooksController;
class NotesController;
class PreviewController;
class QueueController;
class UpdatesController;

class Sender {
 public:
  // What a send needs of the connection, the device browser and the other
  // controllers (which may be built after the sender: they are only called).
  struct Links {
    std::function<bool()> isConnected;
    // A close or a signal asks the batch to stop at its next step.
    std::function<bool()> stopRequested;
    std::function<int(int code, int subCode, bool allowCancel)> showDeviceError;
    // The card's root on the PC, the device list's folder, the user's data
    // folder, the device's serial number, and the folder the program started in.
    const std::string& deviceRoot;
    const std::string& currentDeviceFolder;
    const std::string& userDataFolder;
    const std::string& deviceSerial;
    const std::string& workingFolder;
    std::function<bool(const std::string& folder)> ensureDeviceFolder;
    // The device list and the space line read again.
    std::function<void()> refresh;
    std::function<void()> updateQueuedButton;
    PreviewController& preview;
    QueueController& queue;
    NotesController& notes;
    UpdatesController& updates;
    BooksController& books;
  };

  Sender(WindowContext& context, Links links) : context_(context), links_(std::move(links)) {}
  Sender(const Sender&) = delete;
  Sender& operator=(const Sender&) = delete;

  // The flags of a run or a hand-off: sources deleted once sent, copies
  // read back (always when sources are deleted; see send::ShouldVerifyCopies),
  // no progress window.
  void SetDeleteAfterSend(bool on) { deleteAfterSend_ = on; }
  void SetVerifyCopies(bool on) { verifyRequested_ = on; }
  void SetNoProgress(bool on) { noProgress_ = on; }
  bool DeleteAfterSend() const { return deleteAfterSend_; }
  bool NoProgress() const { return noProgress_; }
  // The batch's modes: documents spoken (Send Audio), and audio books sent
  // whole (set while the queued books are sent). The queue sets them too.
  bool& SendAudioMode() { return sendAudio_; }
  bool& WholeBookMode() { return wholeBookMode_; }

  // Gathers the PC browser's selection into the batch; false when there is
  // nothing to send or the user cancelled.
  bool SendSelection();
  // The window's Send: the selection is gathered and sent (or queued).
  void SendSelectionFromWindow();
  // Sends files and folders to a device folder; true when every file was sent.
  bool SendFileList(const std::vector<std::string>& files, const std::string& targetFolder);
  // The gathering starts again: nothing gathered, nothing left out yet.
  void StartGathering();
  int AddFileToBatch(const std::string& pcPath, const std::string& deviceFolder);
  // As AddFileToBatch for a path already known to be a regular file.
  int AddRegularFileToBatch(const std::string& path, const std::string& deviceFolder);
  int AddFolderToBatch(const std::string& pcFolder, const std::string& deviceFolder);
  bool SendOrQueueBatch(bool clearAfter, bool deleteAfter, bool forceQueue, bool noCompletionSound, bool* allDone);
  const std::vector<std::string>& Batch() const { return batch_; }
  // The files of the last request that did not reach the device (refused,
  // skipped, failed or not reached after a stop), in order.
  const std::vector<std::string>& NotSent() const { return notSent_; }
  // The sources of the last batch whose copies the Quillet did not confirm.
  const std::vector<std::string>& Unconfirmed() const { return unconfirmed_; }
  // True when the last batch sent files and the card confirmed every one.
  bool LastBatchConfirmed() const { return lastBatchConfirmed_; }
  void ForgetLastBatch() { lastBatchConfirmed_ = false; }
  // Writes one PC file to a device folder; 1 to go on with the batch, 0 to stop.
  int SendOneFile(const std::string& source, std::string folder, bool& sent, send::SendOptions& options,
                  const std::string* title, const std::string* name, bool useEx, bool protectedAudio);
  void BuildSendOptions(send::SendOptions& options, const std::string& source) const;
  // An absolute PC path: relative ones from the folder the program started in.
  std::string ResolvePcPath(const std::string& path) const;
  // The device library's progress during the batch; 1 asks it to stop.
  int OnDeviceProgress(int phase, uint32_t done, uint32_t total);
  // Keeps the user manual on the device current.
  void InstallManual();

  // The batch's steps for a controller's own batch (the queue, a book).
  BatchLinks MakeBatchLinks();
  // What a book send reads of the batch in hand: its progress window (none
  // without one) and the entry's place in it.
  ProgressWindow* Progress() const { return progress_.get(); }
  const int& BatchNumber() const { return batchNumber_; }
  const int& BatchCount() const { return batchCount_; }

 private:
  // A FIFO, socket, device or broken link is left out with a message naming it.
  int SkipSpecialFile(const std::string& path);
  // A folder of a sent tree that cannot be read is left out with a message naming it.
  int SkipUnreadableFolder(const std::string& path);
  // A device path as the user is shown it: from the card's root, with "\".
  std::string ShownDevicePath(const std::string& devicePath) const;
  // Removes the recordings kept for the batch, each file before its folder.
  void ReleaseBatchRecordings();
  // Speaks a document into a ".wav" in a private folder of the temporary
  // folder; empty on failure or cancel (then `cancelled` says which), with
  // `refusal` saying why when the file's reader refused it (a password, no text).
  std::string ConvertToSpeech(const std::string& source, send::SendOptions& options, bool& cancelled,
                              std::string& refusal);
  // Ends a batch that sent files: the library flushes it (and reads it back
  // when asked); confirmed sources are deleted; failures are said. True when
  // every file is confirmed on the card.
  bool ConfirmBatch(send::SourcesToDelete& sourcesToDelete, bool deleteAfter, bool noCompletionSound);

  WindowContext& context_;
  Links links_;

  bool deleteAfterSend_ = false;
  bool verifyRequested_ = false;
  bool noProgress_ = false;
  bool sendAudio_ = false;
  bool wholeBookMode_ = false;

  // The batch and what the progress callback reads of it.
  std::vector<std::string> batch_;
  std::vector<std::string> notSent_;
  std::vector<std::string> unconfirmed_;
  // The files this batch gave to the library, each with its source: a
  // spoken document is sent as a recording that the check must find.
  std::vector<std::pair<std::string, std::string>> batchSent_;
  // The recordings of spoken documents (and their folders), kept until the
  // batch is confirmed, so the read-back check compares the copy with them.
  std::list<send::TempFileHolder> batchRecordings_;
  std::set<platform::PathIdentity> gatheredFolders_;
  // Device paths written by this batch (lower case) and the source of each,
  // so a second file under one device name is asked about.
  std::map<std::string, std::string> batchTargets_;
  std::unique_ptr<ProgressWindow> progress_;
  int batchNumber_ = 0;
  int batchCount_ = 0;
  send::SendOptions* batchOptions_ = nullptr;
  bool batchCancelled_ = false;
  std::string lastSentPath_;  // the file given to the library for the entry in hand
  bool lastBatchConfirmed_ = false;
  std::set<std::string> batchFolders_;  // device folders made or found during this batch
  uint32_t runningCounter_ = 0;
  int lastPhase_ = -1;
};

}  // namespace app
