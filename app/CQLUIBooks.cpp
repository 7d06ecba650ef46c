// Talking books through the reader program: finding a book on a disc,
// sending its text or a range of its audio, previewing its title, and the
// range of a protected audio book.
#include <cstdio>

#include "app/CQLUI.h"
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
  ReaderWait(CQLUI& window, ProgressWindow* progress) : window_(window), progress_(progress) {}
  bool KeepAlive() override {
    if (window_.StopRequested()) return false;
    return !progress_ || progress_->Update(-1, -1);
  }
  void Tick() override { window_.GetSounds().PlaySound(kTickSound, 0); }

 private:
  CQLUI& window_;
  ProgressWindow* progress_;
};

// Puts the batch's caption back when the book send returns, on every path.
class CaptionGuard {
 public:
  CaptionGuard(ProgressWindow* progress, std::string restore) : progress_(progress), restore_(std::move(restore)) {}
  ~CaptionGuard() {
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
  explicit WorkFilesGuard(const books::ReaderFiles& files) : files_(files) { files_.RemoveSendFiles(); }
  ~WorkFilesGuard() { files_.RemoveSendFiles(); }

 private:
  const books::ReaderFiles& files_;
};

core::PromptResult AskOkCancel(CQLUI& window, const std::string& text) {
  return window.ShowMessage(text, core::PromptOptions().Icon(core::PromptIcon::Warning).Buttons(core::PromptButtons::OkCancel), true);
}

void Tell(CQLUI& window, const std::string& text) {
  window.ShowMessage(text, core::PromptOptions().Icon(core::PromptIcon::Warning), true);
}

}  // namespace

std::string CQLUI::ReaderPath() { return readerPathSet_ ? readerPath_ : utilities_.GetReaderPath(); }

int CQLUI::RunReader(const std::vector<std::string>& argv, uint32_t timeoutMs) {
  ReaderWait wait(*this, progress_.get());
  return books::RunAndWait(argv, timeoutMs, &wait, readerTimeouts_.sliceMs);
}

bool CQLUI::FindTalkingBook(const std::string& folder, bool* result) {
  const std::string where = !folder.empty() ? folder : view_ ? view_->PcFolder() : std::string();
  if (where.empty()) return false;
  const std::string book = books::FindBookInFolder(where);
  if (book.empty()) return false;
  if (IsConnected() && IsReady()) {
    StartGathering();
    batch_.clear();
    bool sent = false;
    if (AddFileToBatch(book, "")) sent = SendOrQueueBatch(true, false, false, false, nullptr);
    batch_.clear();
    UpdateQueuedButton();
    if (result) *result = sent;
  }
  return true;
}

int CQLUI::SendTalkingBook(const std::string& source, const std::string& deviceFolder, send::SendOptions& options,
                           bool& sent) {
  sent = false;
  const std::string reader = ReaderPath();
  if (reader.empty()) {
    return AskOkCancel(*this, "Unable to send Digital Talking Books.\nTomeline Reader is not installed.") ==
                   core::PromptResult::Cancel
               ? 0
               : 1;
  }
  ProgressWindow* progress = progress_.get();
  CaptionGuard caption(progress, "Sending " + std::to_string(batchNumber_) + " of " + std::to_string(batchCount_));
  caption.Set("Getting Book Information");

  const std::string temp = utilities_.GetTempFolder();
  books::ReaderFiles files{temp + "/" + books::kSendBaseName};
  WorkFilesGuard workFiles(files);
  auto cancelled = [&] { return StopRequested() || (progress && progress->WasCancelled()); };

  int code = temp.empty() ? -1 : RunReader(books::NavigationRequest(reader, source, files.base), readerTimeouts_.navigationMs);
  // A cancelled wait stops the batch at its next step, without a message.
  if (cancelled()) return StopRequested() ? 0 : 1;
  if (code != 0) {
    return AskOkCancel(*this, "Error getting Digital Talking Book navigation info.") == core::PromptResult::Cancel ? 0 : 1;
  }

  uint64_t freeBytes = 0, totalBytes = 0;
  if (!device_.GetAvailableSpace(freeBytes, totalBytes)) return ShowDeviceError(-1, 0, true);

  books::BookRange range(prompter_);
  range.navigationPath = files.Navigation();
  range.speedFactor = books::SpeedFactor(settings_.TSM, settings_.TSMScale);
  range.bookPath = source;
  range.freeSpace = freeBytes;
  if (!range.LoadNavigation()) return 1;
  const books::BookInfo& info = range.Info();
  if (info.guid.empty()) {
    Tell(*this, "Unable to get the GUID for the specified Digital Talking Book.");
    return 1;
  }
  // The identifier becomes a device name by the one FAT-safe rule, so a
  // "urn:..." or a "/" in it never makes a path of its own.
  const std::string deviceName = send::ShortenDeviceName(send::MakeDeviceName(info.guid));

  switch (info.type) {
    case books::BookType::Text: {
      code = RunReader(books::TextRequest(reader, source, files.base), readerTimeouts_.extractionMs);
      if (cancelled()) return StopRequested() ? 0 : 1;
      if (code != 0) {
        Tell(*this, "Error while getting text\nfrom the specified Digital Talking Book.");
        return 1;
      }
      caption.Set("Sending Book");
      options.record.textBook = 1;
      const std::string title = info.title;
      const bool useEx = device_.CanBeFilteredEx(files.Text()) != 0;
      return SendOneFile(files.Text(), deviceFolder, sent, options, &title, &deviceName, useEx, false);
    }
    case books::BookType::Audio:
      break;
    default:
      Tell(*this, "This type of Digital Talking Book is not supported.");
      return 1;
  }

  // An audio book: the copy on the device is replaced, so its room counts as
  // free, and its reading position is where the From list starts.
  std::string folder = deviceFolder.empty() ? currentDeviceFolder_
                       : deviceFolder[0] == '\\' ? deviceFolder
                                                  : core::JoinPath(currentDeviceFolder_, deviceFolder);
  const std::string item = core::JoinPath(folder, deviceName);
  uint32_t existingSize = 0;
  if (!device_.GetFileSize(item, existingSize)) existingSize = 0;
  int32_t position = 0, start = 0;
  if (existingSize != 0 && !device_.GetExtendedValues(item, position, start)) position = start = 0;
  range.freeSpace = freeBytes + existingSize;
  range.existingStart = static_cast<uint32_t>(start);
  range.existingPosition = static_cast<uint32_t>(position);
  if (!range.CheckSpace()) return 1;
  if (wholeBookMode_ && range.WholeBookFits()) {
    range.SelectWholeBook();
  } else if (bookDialogs_) {
    bool chosen = false;
    OnWindow([&] { chosen = bookDialogs_->ChooseBookRange(range); });
    if (!chosen) return 1;
  } else if (range.WholeBookFits()) {
    // Without a window (a send from the command line) nobody can choose:
    // a book that fits goes whole.
    range.SelectWholeBook();
  } else {
    Tell(*this, "The whole Digital Talking Book does not fit on your flash card.\n"
                "Send it from the Quillet Transfer window to choose a part of it.");
    return 1;
  }
  if (range.fromId == -1 || range.throughId == -1) return 1;

  code = RunReader(books::RangeRequest(reader, source, files.base, range.fromId, range.throughId),
                   readerTimeouts_.extractionMs);
  if (cancelled()) return StopRequested() ? 0 : 1;
  if (code != 0) {
    Tell(*this, "Error while getting audio\nfrom the specified Digital Talking Book.");
    return 1;
  }
  const std::string title = books::RangeTitle(info.title, range.fromLabel, range.throughLabel);
  // The page numbers are those the reader wrote with the audio.
  if (!range.LoadNavigation(true)) return 1;
  options.record.pageOffset = books::PageOffset(range.Info());
  options.record.audioStart = range.fromRaw;
  options.record.audioThrough = range.throughRaw;
  options.record.audioTotal = range.totalRaw;
  options.record.notSpokenWord = 0;
  options.record.audioBook = 1;
  caption.Set("Sending Book");
  return SendOneFile(files.Audio(), deviceFolder, sent, options, &title, &deviceName, true, range.Info().isProtected);
}

void CQLUI::PreviewTalkingBook(const std::string& bookPath) {
  const std::string reader = ReaderPath();
  const std::string temp = utilities_.GetTempFolder();
  if (reader.empty() || temp.empty()) return;
  books::ReaderFiles files{temp + "/" + books::kPreviewBaseName};
  // What an earlier book left must not be taken for this one's title.
  std::remove(files.TitleText().c_str());
  std::remove(files.TitleAudio().c_str());
  if (RunReader(books::TitleRequest(reader, bookPath, files.base), readerTimeouts_.previewMs) != 0) return;
  std::string text;
  if (core::ProgramUtilities::IsFile(files.TitleAudio())) {
    if (core::ProgramUtilities::ReadTextFile(files.TitleText(), text)) SetPreviewText(text);
    PlayPreview(files.TitleAudio(), false);
    return;
  }
  std::remove(files.Text().c_str());
  if (RunReader(books::PreviewTextRequest(reader, bookPath, files.base), readerTimeouts_.previewMs) != 0) return;
  if (core::ProgramUtilities::ReadTextFile(files.Text(), text)) SetPreviewText(CleanPreviewText(text));
}

namespace {

// The device and the window as the audio range of a protected book needs them.
class AudioRangeOnDevice : public books::AudioRangeHost {
 public:
  AudioRangeOnDevice(CQLUI& window, device::DeviceBinding& device, books::BookDialogs* dialogs)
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
      window_.OnWindow([&] { chosen = dialogs_->ChooseAudioRange(range); });
      return chosen;
    }
    // Without a window (a send from the command line) the whole file goes.
    range.start = 0;
    range.length = -1;
    return true;
  }
  void ShowMessage(const std::string& text) override { window_.ShowMessage(text); }

 private:
  CQLUI& window_;
  device::DeviceBinding& device_;
  books::BookDialogs* dialogs_;
};

}  // namespace

bool CQLUI::ChooseAudioRange(const std::string& source, const std::string& devicePath, int32_t& start, int32_t& end) {
  AudioRangeOnDevice host(*this, device_, bookDialogs_);
  uint32_t first = 0;
  int64_t length = -1;
  if (!books::ChooseAudioRange(source, devicePath, books::SpeedFactor(settings_.TSM, settings_.TSMScale), host,
                               prompter_, first, length)) {
    return false;
  }
  start = static_cast<int32_t>(first);
  end = static_cast<int32_t>(length);
  return true;
}

}  // namespace app
