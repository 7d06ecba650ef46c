// Talking books through the reader program.
#include <cstdio>

#include "app/BooksController.h"
#include "core/DevicePaths.h"
#include "books/AudioRange.h"
#include "books/BookRange.h"
#include "books/TalkingBooks.h"
#include "send/SendRules.h"

namespace app {

namespace {

constexpr const char* kTickSound = "c5.wav";

// The wait for the reader: the batch's progress window keeps running (and
// can be cancelled), a tick sounds every third second.
class ReaderWait : public books::ReaderWaitHost {
 public:
  ReaderWait(std::function<bool()> stopRequested, send::Sounds& sounds, ProgressWindow* progress)
      : stopRequested_(std::move(stopRequested)), sounds_(sounds), progress_(progress) {}
  bool KeepAlive() override {
    // A requested stop is checked first, so the progress window is not touched again once the
    // batch is to end. Without a progress window only that request can end the wait.
    if (stopRequested_()) return false;
    return !progress_ || progress_->Update(-1, -1);
  }
  void Tick() override { sounds_.PlaySound(kTickSound, 0); }

 private:
  std::function<bool()> stopRequested_;
  send::Sounds& sounds_;
  ProgressWindow* progress_;
};

// Puts the batch's caption back when the book send returns, on every path.
class CaptionGuard {
 public:
  CaptionGuard(ProgressWindow* progress, std::string restore) : progress_(progress), restore_(std::move(restore)) {}
  ~CaptionGuard() {
    // The caption is restored only if Set really changed it, so a send that gives up before its
    // first caption leaves the window as it was.
    if (progress_ && changed_) progress_->SetCaption(restore_);
  }
  void Set(const std::string& caption) {
    if (!progress_) return;
    progress_->SetCaption(caption);
    changed_ = true;
  }

 private:
  ProgressWindow* progress_;
  std::string restore_;
  bool changed_ = false;
};

// The work files of a book send go on every path, so no later send (or
// another user of the folder) ever finds a book's text or audio there.
class WorkFilesGuard {
 public:
  // Clearing at the start as well removes what an interrupted earlier send may have left. The
  // guard keeps a reference, so the ReaderFiles object must be declared before it and outlive it.
  explicit WorkFilesGuard(const books::ReaderFiles& files) : files_(files) { files_.RemoveSendFiles(); }
  ~WorkFilesGuard() { files_.RemoveSendFiles(); }

 private:
  const books::ReaderFiles& files_;
};

core::PromptResult AskOkCancel(WindowServices& window, const std::string& text) {
  core::PromptOptions box =
      core::PromptOptions().Icon(core::PromptIcon::Warning).Buttons(core::PromptButtons::OkCancel);
  // The last argument forces the box: a quiet hand-off would otherwise get Ok without the user
  // seeing the question.
  return window.ShowMessage(text, box, true);
}

void Tell(WindowServices& window, const std::string& text) {
  window.ShowMessage(text, core::PromptOptions().Icon(core::PromptIcon::Warning), true);
}

}  // namespace

// A path given through SetReaderPath wins even when it is empty, and an empty path is what the
// callers take as "no reader installed".
std::string BooksController::ReaderPath() { return readerPathSet_ ? readerPath_ : context_.utilities.GetReaderPath(); }

int BooksController::RunReader(const std::vector<std::string>& argv, uint32_t timeoutMs) {
  // The progress window is looked up anew for each run, because it exists only while a batch is in
  // hand; a title preview may run without one.
  ReaderWait wait(links_.stopRequested, context_.sounds, links_.batchProgress());
  return books::RunAndWait(argv, timeoutMs, &wait, readerTimeouts_.sliceMs);
}

// The return value tells only that a book was found, which is enough for a caller to stop looking
// or to leave the PC browser where it is. `result` is written only when the device was connected
// and the window ready, so a caller must give it a starting value.
bool BooksController::FindTalkingBook(const std::string& folder, bool* result) {
  const std::string where = !folder.empty() ? folder : context_.view ? context_.view->PcFolder() : std::string();
  if (where.empty()) return false;
  const std::string book = books::FindBookInFolder(where);
  if (book.empty()) return false;
  if (links_.isConnected() && links_.isReady()) {
    links_.batch.start();
    bool sent = false;
    if (links_.batch.addFile(book, "")) sent = links_.batch.send(true, false, false, false, nullptr);
    // The batch is emptied whether or not the book could be added or sent, so nothing of it is
    // left for a later batch.
    links_.batch.clear();
    links_.updateQueuedButton();
    if (result) *result = sent;
  }
  return true;
}

// Sends one book in stages: the reader writes the navigation, the book's type picks text or audio,
// the reader extracts that part, and sendOneFile writes it to the device. Returns 0 after Cancel
// or a requested stop and 1 when this book is given up; otherwise the result comes from
// showDeviceError or sendOneFile. `sent` starts as false, so every early return reports the book
// as not sent.
int BooksController::SendTalkingBook(const std::string& source, const std::string& deviceFolder,
                                     send::SendOptions& options, bool& sent) {
  sent = false;
  const std::string reader = ReaderPath();
  if (reader.empty()) {
    return AskOkCancel(context_.services, "Unable to send Digital Talking Books.\nTomeline Reader is not installed.") ==
                   core::PromptResult::Cancel
               ? 0
               : 1;
  }
  ProgressWindow* progress = links_.batchProgress();
  CaptionGuard caption(progress,
                       "Sending " + std::to_string(links_.batchNumber) + " of " + std::to_string(links_.batchCount));
  caption.Set("Getting Book Information");

  const std::string temp = context_.utilities.GetTempFolder();
  books::ReaderFiles files{temp + "/" + books::kSendBaseName};
  WorkFilesGuard workFiles(files);
  // Two things count as cancelled: a stop of the whole batch, and Cancel in the progress window.
  // The returns below tell them apart, giving 0 for the first and 1 for the second alone.
  auto cancelled = [&] { return links_.stopRequested() || (progress && progress->WasCancelled()); };

  const uint32_t navigationMs = readerTimeouts_.navigationMs;
  // Without a temporary folder the reader is not started at all, and -1 leads into the same error
  // message as a failed run. Cancellation is tested before the code, so a wait the user broke off
  // is not reported as a reader error.
  int code = temp.empty() ? -1 : RunReader(books::NavigationRequest(reader, source, files.base), navigationMs);
  // A cancelled wait stops the batch at its next step, without a message.
  if (cancelled()) return links_.stopRequested() ? 0 : 1;
  if (code != 0) {
    const core::PromptResult answer =
        AskOkCancel(context_.services, "Error getting Digital Talking Book navigation info.");
    return answer == core::PromptResult::Cancel ? 0 : 1;
  }

  uint64_t freeBytes = 0, totalBytes = 0;
  // Free space is read before the range is loaded, since the range needs it to judge what fits; a
  // failure here is a device error, not a fault of the book.
  if (!context_.device.GetAvailableSpace(freeBytes, totalBytes)) return links_.showDeviceError(-1, 0, true);

  books::BookRange range(context_.prompter);
  range.navigationPath = files.Navigation();
  range.speedFactor = books::SpeedFactor(context_.settings.TSM, context_.settings.TSMScale);
  range.bookPath = source;
  range.freeSpace = freeBytes;
  if (!range.LoadNavigation()) return 1;
  const books::BookInfo& info = range.Info();
  if (info.guid.empty()) {
    Tell(context_.services, "Unable to get the GUID for the specified Digital Talking Book.");
    return 1;
  }
  // The identifier becomes a device name by the one FAT-safe rule, so a
  // "urn:..." or a "/" in it never makes a path of its own.
  const std::string deviceName = send::ShortenDeviceName(send::MakeDeviceName(info.guid));

  switch (info.type) {
    case books::BookType::Text: {
      code = RunReader(books::TextRequest(reader, source, files.base), readerTimeouts_.extractionMs);
      if (cancelled()) return links_.stopRequested() ? 0 : 1;
      if (code != 0) {
        Tell(context_.services, "Error while getting text\nfrom the specified Digital Talking Book.");
        return 1;
      }
      caption.Set("Sending Book");
      options.record.textBook = 1;
      const std::string title = info.title;
      // The device library decides by the file whether the extended call is used for text; the
      // audio branch below always asks for it.
      const bool useEx = context_.device.CanBeFilteredEx(files.Text()) != 0;
      return links_.sendOneFile(files.Text(), deviceFolder, sent, options, &title, &deviceName, useEx, false);
    }
    case books::BookType::Audio:
      break;
    default:
      Tell(context_.services, "This type of Digital Talking Book is not supported.");
      return 1;
  }

  // An audio book: the copy on the device is replaced, so its room counts as
  // free, and its reading position is where the From list starts.
  std::string folder = deviceFolder.empty() ? links_.currentDeviceFolder
                       : deviceFolder[0] == '\\' ? deviceFolder
                                                  : core::JoinPath(links_.currentDeviceFolder, deviceFolder);
  // The lookup must use the same device name as the send below, or an earlier copy of the book
  // would not be found.
  const std::string item = core::JoinPath(folder, deviceName);
  uint32_t existingSize = 0;
  if (!context_.device.GetFileSize(item, existingSize)) existingSize = 0;
  int32_t position = 0, start = 0;
  // Both values are reset together when the call fails, so half-read positions never reach the
  // range. A size of 0 stands for "no earlier copy" and skips the call.
  if (existingSize != 0 && !context_.device.GetExtendedValues(item, position, start)) position = start = 0;
  // With 100 MB free and an old copy of 30 MB, the range may use 130 MB. The sum is made in 64
  // bits, so it does not wrap at 4 GB.
  range.freeSpace = freeBytes + existingSize;
  range.existingStart = static_cast<uint32_t>(start);
  range.existingPosition = static_cast<uint32_t>(position);
  if (!range.CheckSpace()) return 1;
  // The order matters: queued books that fit go whole without a question, but one that does not
  // fit still reaches the dialog when there is a window.
  if (links_.wholeBookMode && range.WholeBookFits()) {
    range.SelectWholeBook();
  } else if (bookDialogs_) {
    bool chosen = false;
    // The dialog has to run on the window's thread, while this code may be on the worker. `chosen`
    // is a local captured by reference, so OnWindow must not return before the step has finished.
    context_.services.OnWindow([&] { chosen = bookDialogs_->ChooseBookRange(range); });
    if (!chosen) return 1;
  } else if (range.WholeBookFits()) {
    // Without a window (a send from the command line) nobody can choose:
    // a book that fits goes whole.
    range.SelectWholeBook();
  } else {
    Tell(context_.services, "The whole Digital Talking Book does not fit on your flash card.\n"
                "Send it from the Quillet Transfer window to choose a part of it.");
    return 1;
  }
  // An id of -1 at either end means that no point was selected, and the reader must not be asked
  // for such a range.
  if (range.fromId == -1 || range.throughId == -1) return 1;

  code = RunReader(books::RangeRequest(reader, source, files.base, range.fromId, range.throughId),
                   readerTimeouts_.extractionMs);
  if (cancelled()) return links_.stopRequested() ? 0 : 1;
  if (code != 0) {
    Tell(context_.services, "Error while getting audio\nfrom the specified Digital Talking Book.");
    return 1;
  }
  // The title rests on the navigation loaded at first and on the labels chosen from it, so it is
  // built before the reload below.
  const std::string title = books::RangeTitle(info.title, range.fromLabel, range.throughLabel);
  // The page numbers are those the reader wrote with the audio.
  if (!range.LoadNavigation(true)) return 1;
  options.record.pageOffset = books::PageOffset(range.Info());
  // The record gets the raw positions of the range, whereas the reader request above was given the
  // ids of the same two points.
  options.record.audioStart = range.fromRaw;
  options.record.audioThrough = range.throughRaw;
  options.record.audioTotal = range.totalRaw;
  options.record.notSpokenWord = 0;
  options.record.audioBook = 1;
  caption.Set("Sending Book");
  return links_.sendOneFile(files.Audio(), deviceFolder, sent, options, &title, &deviceName, true,
                            range.Info().isProtected);
}

// Tries the title's audio first and falls back to text. The previewed files have a base name of
// their own, apart from those of a send, and each failure ends quietly, leaving the pane as it is.
void BooksController::PreviewTalkingBook(const std::string& bookPath) {
  const std::string reader = ReaderPath();
  const std::string temp = context_.utilities.GetTempFolder();
  if (reader.empty() || temp.empty()) return;
  books::ReaderFiles files{temp + "/" + books::kPreviewBaseName};
  // What an earlier book left must not be taken for this one's title.
  std::remove(files.TitleText().c_str());
  std::remove(files.TitleAudio().c_str());
  if (RunReader(books::TitleRequest(reader, bookPath, files.base), readerTimeouts_.previewMs) != 0) return;
  std::string text;
  // A reader code of 0 does not prove that title audio was written, so the file itself decides. If
  // only the title's text cannot be read, the audio still plays.
  if (core::ProgramUtilities::IsFile(files.TitleAudio())) {
    if (core::ProgramUtilities::ReadTextFile(files.TitleText(), text)) links_.preview.SetPreviewText(text);
    links_.preview.PlayPreview(files.TitleAudio(), false);
    return;
  }
  // The text file is removed for the same reason as the title files: a leftover would be shown as
  // this book's text.
  std::remove(files.Text().c_str());
  if (RunReader(books::PreviewTextRequest(reader, bookPath, files.base), readerTimeouts_.previewMs) != 0) return;
  if (core::ProgramUtilities::ReadTextFile(files.Text(), text))
    links_.preview.SetPreviewText(links_.preview.CleanPreviewText(text));
}

namespace {

// The device and the window as the audio range of a protected book needs them.
class AudioRangeOnDevice : public books::AudioRangeHost {
 public:
  // `dialogs` may be null, which ShowDialog takes as a run without a window; the window and the
  // device are held by reference for the length of one call.
  AudioRangeOnDevice(WindowServices& window, device::DeviceBinding& device, books::BookDialogs* dialogs)
      : window_(window), device_(device), dialogs_(dialogs) {}
  bool ReadRecord(const std::string& devicePath, DvAttributesEx& record) override {
    return device_.GetAttributesEx(devicePath, record) != 0;
  }
  bool FreeSpace(uint64_t& bytes) override {
    uint64_t total = 0;
    return device_.GetAvailableSpace(bytes, total) != 0;
  }
  bool ShowDialog(books::AudioRange& range) override {
    if (dialogs_) {
      bool chosen = false;
      // As with the book range, the answer comes back through a captured local, so the step must
      // be finished when OnWindow returns.
      window_.OnWindow([&] { chosen = dialogs_->ChooseAudioRange(range); });
      return chosen;
    }
    // Without a window (a send from the command line) the whole file goes.
    range.start = 0;
    // A length of -1 stands for everything from the start on, so no file size is needed here.
    range.length = -1;
    return true;
  }
  void ShowMessage(const std::string& text) override { window_.ShowMessage(text); }

 private:
  WindowServices& window_;
  device::DeviceBinding& device_;
  books::BookDialogs* dialogs_;
};

}  // namespace

// Builds a host for this one question and hands the work to books::ChooseAudioRange. On false,
// `start` and `end` keep the caller's values.
bool BooksController::ChooseAudioRange(const std::string& source, const std::string& devicePath, int32_t& start,
                                       int32_t& end) {
  AudioRangeOnDevice host(context_.services, context_.device, bookDialogs_);
  uint32_t first = 0;
  int64_t length = -1;
  const double speed = books::SpeedFactor(context_.settings.TSM, context_.settings.TSMScale);
  if (!books::ChooseAudioRange(source, devicePath, speed, host, context_.prompter, first, length)) {
    return false;
  }
  start = static_cast<int32_t>(first);
  // `end` receives a length, not a position: -1 passes through the cast unchanged and still means
  // the whole file. Both values are narrowed to signed 32 bits, so they must stay below 2^31.
  end = static_cast<int32_t>(length);
  return true;
}

}  // namespace app
