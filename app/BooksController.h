#pragma once
// Talking books through the reader program: finding a book on a disc,
// sending its text or a range of its audio, previewing its title, and the
// range of a protected audio book.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/BatchLinks.h"
#include "app/PreviewController.h"
#include "app/WindowContext.h"
#include "books/BookDialogs.h"
#include "books/ReaderRun.h"
#include "send/SendOptions.h"

namespace app {

class BooksController {
 public:
  // What the books need of the connection, the batch in hand and the sender.
  struct Links {
    std::function<bool()> isConnected;
    std::function<bool()> isReady;
    std::function<bool()> stopRequested;
    std::function<int(int code, int subCode, bool allowCancel)> showDeviceError;
    // The device list's folder.
    const std::string& currentDeviceFolder;
    // The progress window of the batch in hand (none without one), and the
    // entry's place in it.
    std::function<ProgressWindow*()> batchProgress;
    const int& batchNumber;
    const int& batchCount;
    // Set while the queued books are sent: an audio book that fits goes whole.
    const bool& wholeBookMode;
    // Writes one PC file to a device folder, as Sender::SendOneFile.
    std::function<int(const std::string& source, std::string folder, bool& sent, send::SendOptions& options,
                      const std::string* title, const std::string* name, bool useEx, bool protectedAudio)>
        sendOneFile;
    std::function<void()> updateQueuedButton;
    BatchLinks batch;
    PreviewController& preview;
  };

  BooksController(WindowContext& context, Links links) : context_(context), links_(std::move(links)) {}
  BooksController(const BooksController&) = delete;
  BooksController& operator=(const BooksController&) = delete;

  // The book in `folder` (the PC browser's folder when empty) is sent at
  // once when the device is connected and the window is ready; true when the
  // folder holds a book, sent or not. The batch's result goes to `result`.
  bool FindTalkingBook(const std::string& folder = {}, bool* result = nullptr);
  // A talking book's title in the preview pane.
  void PreviewTalkingBook(const std::string& bookPath);
  // One book of a batch: its text, or the range of its audio the user chose.
  int SendTalkingBook(const std::string& source, const std::string& deviceFolder, send::SendOptions& options,
                      bool& sent);
  // The range of a protected audio file to send; false when none was chosen.
  bool ChooseAudioRange(const std::string& source, const std::string& devicePath, int32_t& start, int32_t& end);

  // The range dialogs of a book send; none without a window.
  void SetBookDialogs(books::BookDialogs* dialogs) { bookDialogs_ = dialogs; }
  books::BookDialogs* BookDialogs() const { return bookDialogs_; }
  // The reader program and its time-outs; tests give a stand-in and short ones.
  void SetReaderPath(const std::string& path) { readerPath_ = path, readerPathSet_ = true; }
  void SetReaderTimeouts(const books::ReaderTimeouts& timeouts) { readerTimeouts_ = timeouts; }

 private:
  std::string ReaderPath();
  // Runs one reader request, keeping the batch's progress window alive.
  int RunReader(const std::vector<std::string>& argv, uint32_t timeoutMs);

  WindowContext& context_;
  Links links_;
  books::BookDialogs* bookDialogs_ = nullptr;
  books::ReaderTimeouts readerTimeouts_;
  std::string readerPath_;
  bool readerPathSet_ = false;
};

}  // namespace app
