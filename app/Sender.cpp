// Sending: gathering PC files into the batch, walking the batch with its
// progress window and sounds, and writing one file to the device.
#include "app/Sender.h"

#include <sys/stat.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>
#include <stdlib.h>
#include <unistd.h>

#include "app/BooksController.h"
#include "app/NotesController.h"
#include "app/PreviewController.h"
#include "app/QueueController.h"
#include "app/UpdatesController.h"
#include "device/DeviceErrors.h"
#include "resources/strings.h"
#include "core/DevicePaths.h"
#include "app/TransferCommandLine.h"
#include "books/TalkingBooks.h"
#include "platform/Folders.h"
#include "platform/TextPath.h"
#include "send/BatchEnd.h"
#include "send/BraillePages.h"
#include "send/PendingQueue.h"
#include "send/SendOptions.h"
#include "send/SendRules.h"
#include "send/SpeechPieces.h"
#include "send/TextPreparation.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Whether to replace a file on the Quillet. No is the default: Enter must
// never replace a file by accident.
core::PromptOptions ReplaceQuestion() {
  return core::PromptOptions()
      .Caption("Confirm File Replace")
      .Icon(core::PromptIcon::Question)
      .Buttons(core::PromptButtons::YesNo)
      .DefaultButton(1);
}

// What a folder's entry is, from the type its listing gave: a folder of
// thousands of files is gathered without a look at each one. Links are
// followed, and a broken link counts as neither file nor folder.
platform::PathKind KindOfEntry(const fs::directory_entry& entry) {
  std::error_code ec;
  if (entry.is_regular_file(ec)) return platform::PathKind::RegularFile;
  if (entry.is_directory(ec)) return platform::PathKind::Folder;
  return platform::PathKind::Other;
}

// The progress phase of speaking a document; the device library's own
// phases are 2 and above.
constexpr int kSpeechPhase = 1;

}  // namespace

bool Sender::SendSelection() {
  if (!context_.view) return false;
  std::vector<std::string> paths = context_.view->PcSelection();
  if (paths.empty()) return false;
  links_.preview.StopPreview();  // the preview's player and sample go before the files do
  if (context_.settings.WarnWhenQueueing && !links_.isConnected()) {
    core::PromptOptions ask =
        core::PromptOptions().Icon(core::PromptIcon::Question).Buttons(core::PromptButtons::YesNoCancel);
    if (context_.services.ShowMessage(
            "The Quillet is not connected.\nDo you want to queue the specified files for sending later?", ask, true) !=
        core::PromptResult::Yes) {
      return false;
    }
  }
  StartGathering();
  const size_t before = batch_.size();
  for (const std::string& path : paths) {
    if (!AddFileToBatch(path, "")) {
      batch_.resize(before);  // a gathering that ends with Cancel leaves nothing behind
      return false;
    }
  }
  return true;
}

void Sender::SendSelectionFromWindow() {
  if (SendSelection()) {
    SendOrQueueBatch(true, false, false, false, nullptr);
    links_.updateQueuedButton();
  }
  sendAudio_ = false;
}

bool Sender::SendFileList(const std::vector<std::string>& files, const std::string& targetFolder) {
  // A firmware file named first goes to the device as firmware, not as a file.
  if (int result = 0; links_.updates.TryInstallFirmwareFile(files, result)) return result != 0;
  StartGathering();
  const size_t before = batch_.size();
  for (const std::string& path : files) {
    std::string full = ResolvePcPath(path);
    int goOn = platform::KindOfPath(full) == platform::PathKind::Folder ? AddFolderToBatch(full, targetFolder)
                                                                        : AddFileToBatch(full, targetFolder);
    if (!goOn) {
      // Nothing of a cancelled request stays in the batch, so no later send
      // (and no later "delete after send") ever takes it.
      batch_.resize(before);
      return false;
    }
  }
  context_.sounds.WaitForSound();
  bool sent = SendOrQueueBatch(true, deleteAfterSend_, false, false, nullptr);
  if (sent) context_.sounds.WaitForSound();
  return sent && notSent_.empty();
}

void Sender::StartGathering() {
  notSent_.clear();
  gatheredFolders_.clear();
}

std::string Sender::ResolvePcPath(const std::string& path) const {
  // Nothing is trimmed: "report.txt " is another file than "report.txt".
  if (path.empty() || path[0] == '/') return path;
  // Relative paths are taken from the folder the program started in.
  std::string base = links_.workingFolder.empty() ? core::ProgramUtilities::GetWorkingFolder() : links_.workingFolder;
  return fs::path(platform::JoinNative(base, path)).lexically_normal().string();
}

int Sender::SkipSpecialFile(const std::string& path) {
  notSent_.push_back(path);
  core::PromptOptions box =
      core::PromptOptions().Icon(core::PromptIcon::Warning).Buttons(core::PromptButtons::OkCancel);
  return context_.services.ShowMessage("'" + platform::VisibleName(path) + "' is not a regular file and was not sent.",
                                       box) == core::PromptResult::Cancel
             ? 0
             : 1;
}

std::string Sender::ShownDevicePath(const std::string& devicePath) const {
  // The user knows the card's files by their device paths ("\\Books\\a.txt"),
  // not by the folder the card is mounted on.
  if (!links_.deviceRoot.empty() && devicePath.size() > links_.deviceRoot.size() &&
      devicePath.compare(0, links_.deviceRoot.size(), links_.deviceRoot) == 0 &&
      devicePath[links_.deviceRoot.size()] == '\\')
    return devicePath.substr(links_.deviceRoot.size());
  return devicePath;
}

int Sender::SkipUnreadableFolder(const std::string& path) {
  notSent_.push_back(path);
  core::PromptOptions box =
      core::PromptOptions().Icon(core::PromptIcon::Warning).Buttons(core::PromptButtons::OkCancel);
  return context_.services.ShowMessage(
             "The folder '" + platform::VisibleName(path) + "' could not be read; its files were not sent.", box) ==
                 core::PromptResult::Cancel
             ? 0
             : 1;
}

int Sender::AddFileToBatch(const std::string& pcPath, const std::string& deviceFolder) {
  if (links_.stopRequested()) return 0;
  std::string path = ResolvePcPath(pcPath);
  // Asked without opening: a FIFO or a device would block the window, and
  // only regular files are documents.
  if (platform::KindOfPath(path) == platform::PathKind::Other) return SkipSpecialFile(path);
  return AddRegularFileToBatch(path, deviceFolder);
}

int Sender::AddRegularFileToBatch(const std::string& path, const std::string& deviceFolder) {
  bool useEx;
  if (send::IsTalkingBookStart(path)) useEx = true;
  else if (context_.device.CanBeFilteredEx(path)) useEx = true;
  else if (context_.device.CanBeFiltered(path)) useEx = false;
  else {
    notSent_.push_back(path);
    return links_.showDeviceError(-1, 0, true);
  }
  batch_.push_back(send::EncodeEntry({path, deviceFolder, useEx}));
  return 1;
}

int Sender::AddFolderToBatch(const std::string& pcFolder, const std::string& deviceFolder) {
  if (links_.stopRequested()) return 0;
  std::string full = fs::path(ResolvePcPath(pcFolder)).lexically_normal().string();
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  // A folder is gathered once at most, however many links lead to it, so a
  // link back up the tree ends instead of nesting copies.
  platform::PathIdentity identity;
  if (platform::KindOfPath(full, &identity) != platform::PathKind::Folder) return SkipSpecialFile(full);
  if (!gatheredFolders_.insert(identity).second) return 1;
  // A talking book's folder is sent as the book, once: its entry file goes
  // to the reader program, and its parts (audio, SMIL, text) are no files
  // of their own.
  if (const std::string book = books::FindBookInFolder(full); !book.empty())
    return AddRegularFileToBatch(book, deviceFolder);
  std::string target =
      full == "/" ? deviceFolder : core::JoinPath(deviceFolder, send::MakeDeviceName(platform::NativeNamePart(full)));
  // A folder that cannot be read (or read to its end) is named: its files
  // would otherwise be left out without a word.
  std::error_code ec;
  fs::directory_iterator it(full, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    std::string child = entry.path().string();
    int goOn;
    switch (KindOfEntry(entry)) {
      case platform::PathKind::Folder: goOn = AddFolderToBatch(child, target); break;
      case platform::PathKind::RegularFile:
        goOn = links_.stopRequested() ? 0 : AddRegularFileToBatch(child, target);
        break;
      default: goOn = SkipSpecialFile(child); break;  // a FIFO, socket, device or broken link
    }
    if (!goOn) return 0;
  }
  if (ec) return SkipUnreadableFolder(full);
  return 1;
}

bool Sender::SendOrQueueBatch(bool clearAfter, bool deleteAfter, bool forceQueue, bool noCompletionSound,
                              bool* allDone) {
  if (batch_.empty()) {
    sendAudio_ = false;
    return false;
  }
  if (!links_.isConnected()) forceQueue = true;
  batchTargets_.clear();
  batchSent_.clear();
  unconfirmed_.clear();
  if (!noProgress_ && context_.progress) {
    progress_ = context_.progress->Open(forceQueue ? "Queueing Files" : "Sending Files", true);
  }
  bool sentAny = false;
  int sentCount = 0;
  batchFolders_.clear();
  send::SourcesToDelete sourcesToDelete;
  size_t i = 0;
  size_t handled = 0;
  const size_t count = batch_.size();
  bool confirmed = true;
  // The files are written, spoken and checked on the worker; the window
  // shows the progress and answers meanwhile.
  context_.services.RunJob([&] {
    for (; i < count && !links_.stopRequested(); ++i) {
      send::BatchEntry entry = send::DecodeEntry(batch_[i]);
      send::SendOptions options;
      BuildSendOptions(options, entry.source);
      if (progress_) {
        if (!progress_->Update(static_cast<int>(i), static_cast<int>(count))) break;
        progress_->SetText(platform::NativeNamePart(entry.source));
      }
      batchNumber_ = static_cast<int>(i + 1);
      batchCount_ = static_cast<int>(count);
      batchOptions_ = &options;
      bool sent = false;
      lastSentPath_ = entry.source;
      int goOn;
      if (forceQueue) {
        goOn = links_.queue.QueueFile(entry.source, entry.deviceFolder, sent);
      } else if (send::IsTalkingBookStart(entry.source)) {
        goOn = links_.books.SendTalkingBook(entry.source, entry.deviceFolder, options, sent);
      } else {
        goOn = SendOneFile(entry.source, entry.deviceFolder, sent, options, nullptr, nullptr, entry.useEx, false);
      }
      batchOptions_ = nullptr;
      handled = i + 1;
      if (!sent) notSent_.push_back(entry.source);
      if (sent) {
        sentAny = true;
        ++sentCount;
        batchSent_.emplace_back(lastSentPath_, entry.source);
        // Sources go only once their copies are confirmed on the card.
        if (deleteAfter && !send::IsTalkingBookStart(entry.source)) sourcesToDelete.Add(entry.source, lastSentPath_);
      }
      if (!goOn) break;
    }
    for (size_t j = handled; j < count; ++j) notSent_.push_back(send::DecodeEntry(batch_[j]).source);
    if (allDone) *allDone = i == count;
    if (sentAny && forceQueue && !noCompletionSound) context_.sounds.PlaySound("sus4.wav", 1);
    if (sentAny && !forceQueue) {
      if (progress_) progress_->SetCaption("Storing the files on the Quillet");
      confirmed = ConfirmBatch(sourcesToDelete, deleteAfter, noCompletionSound);
    }
    ReleaseBatchRecordings();
  });
  progress_.reset();
  batchFolders_.clear();
  links_.refresh();
  // The end of the batch, said where a screen reader hears it and last, so
  // that the space line does not cover it; "safe" only once the flush returned.
  lastBatchConfirmed_ = sentAny && confirmed && !forceQueue;
  if (!forceQueue) {
    std::string end = BatchEndText(sentCount, static_cast<int>(count));
    if (lastBatchConfirmed_) end += std::string(" ") + send::kSafeToUnplug;
    context_.services.AnnounceStatus(end);
  } else {
    context_.services.AnnounceStatus(send::QueueEndText(sentCount, static_cast<int>(count)));
  }
  if (clearAfter) batch_.clear();
  sendAudio_ = false;
  return sentAny && confirmed;
}

bool Sender::ConfirmBatch(send::SourcesToDelete& sourcesToDelete, bool deleteAfter, bool noCompletionSound) {
  send::BatchConfirmation confirmation;
  const bool verify = send::ShouldVerifyCopies(deleteAfter, context_.settings.VerifyCopies, verifyRequested_);
  runningCounter_ = 0;
  batchCancelled_ = false;
  confirmation.confirmed =
      context_.device.ConfirmBatch(verify, confirmation.unconfirmed, confirmation.listComplete) != 0;
  // A failed flush may have left sources whose copies are fine; only
  // confirmed copies let their sources go.
  std::vector<std::string> kept =
      sourcesToDelete.DeleteConfirmed(confirmation, [](const std::string& source) { std::remove(source.c_str()); });
  if (confirmation.confirmed) {
    if (!noCompletionSound) context_.sounds.PlaySound(send::kSafeSound, 1);
    return true;
  }
  // The user is told of the files as they chose them, not of the work files
  // (a spoken document's recording) given to the library in their place.
  send::BatchConfirmation shown = confirmation;
  for (std::string& path : shown.unconfirmed) {
    auto sent = std::find_if(batchSent_.begin(), batchSent_.end(), [&](const auto& s) { return s.first == path; });
    if (sent != batchSent_.end()) path = sent->second;
  }
  unconfirmed_ = shown.unconfirmed;
  if (!confirmation.listComplete) {
    // Every file of the batch may be missing: each is named.
    unconfirmed_.clear();
    for (const auto& sent : batchSent_) unconfirmed_.push_back(sent.second);
  }
  context_.sounds.StopSound();
  links_.showDeviceError(-1, 0, false);
  context_.services.ShowMessage(send::UnconfirmedMessage(shown, !kept.empty()),
                                core::PromptOptions().Icon(core::PromptIcon::Warning));
  return false;
}

void Sender::ReleaseBatchRecordings() {
  while (!batchRecordings_.empty()) batchRecordings_.pop_back();
}

void Sender::BuildSendOptions(send::SendOptions& options, const std::string& source) const {
  send::BuildSendOptions(options, context_.settings, links_.userDataFolder, source, links_.deviceSerial);
}

int Sender::OnDeviceProgress(int phase, uint32_t done, uint32_t total) {
  int percent = send::ProgressPercent(done, total, runningCounter_);
  if (phase != lastPhase_) {
    lastPhase_ = phase;
    context_.sounds.PlayProgressTone(-1);
  }
  context_.sounds.PlayProgressTone(percent);
  context_.sounds.DoPendingWork();
  if (links_.stopRequested()) {
    batchCancelled_ = true;
    return 1;
  }
  if (!progress_) return 0;
  std::string suffix;
  if (phase == DV_PHASE_WRITE) {
    suffix = " -- " + std::to_string(percent) + "%";
  } else if (batchOptions_ && batchOptions_->record.status[0] != '\0') {
    suffix = " -- " + std::string(batchOptions_->record.status,
                                  strnlen(batchOptions_->record.status, sizeof batchOptions_->record.status));
  }
  // While a file is written or read back the bar moves inside it, so a long file is heard moving too.
  bool goOn;
  if (phase == DV_PHASE_VERIFY) goOn = progress_->Update(percent, 100);
  else if (phase == DV_PHASE_WRITE && batchCount_ > 0)
    goOn = progress_->Update((batchNumber_ - 1) * 100 + percent, batchCount_ * 100);
  else goOn = progress_->Update(-1, -1);
  if (goOn) {
    if (phase == DV_PHASE_VERIFY)
      progress_->SetCaption("Checking the files on the Quillet -- " + std::to_string(percent) + "%");
    else
      progress_->SetCaption("Sending " + std::to_string(batchNumber_) + " of " + std::to_string(batchCount_) + suffix);
    return 0;
  }
  batchCancelled_ = true;
  return 1;
}

int Sender::SendOneFile(const std::string& source, std::string folder, bool& sent, send::SendOptions& options,
                        const std::string* title, const std::string* name, bool useEx, bool protectedAudio) {
  sent = false;
  // The recording and its private folder go when the send returns (the
  // file first: holders end in reverse order).
  send::TempFileHolder speechFolder;
  send::TempFileHolder speechFile;
  if (!folder.empty()) {
    if (folder[0] != '\\') folder = core::JoinPath(links_.currentDeviceFolder, folder);
    if (folder != "\\") folder += '\\';
    // A batch of thousands of files into a few folders asks for each folder once.
    if (!batchFolders_.count(folder) && !links_.ensureDeviceFolder(folder)) {
      context_.sounds.StopSound();
      if (device::IsCardFull(context_.device)) {
        device::ReportCardFull(context_.prompter);
        return 0;
      }
      links_.showDeviceError(-1, 0, false);
      return 1;
    }
    batchFolders_.insert(folder);
  }
  // Only "/" separates a PC path; the name becomes a device name by the one
  // FAT-safe rule, so "a: b.txt" and "a\\b.txt" keep their whole names.
  std::string fileName = send::ShortenDeviceName(name ? *name : send::MakeDeviceName(platform::NativeNamePart(source)));
  std::string target = folder + fileName;
  std::string devicePath = !target.empty() && target[0] == '\\'
                               ? core::JoinPath(links_.deviceRoot, target)
                               : core::JoinPath(core::JoinPath(links_.deviceRoot, links_.currentDeviceFolder), target);
  std::string notesRoot = core::JoinPath(links_.deviceRoot, "\\NOTES");
  bool note = devicePath.size() >= notesRoot.size() &&
              platform::EqualsNoCase(devicePath.substr(0, notesRoot.size()), notesRoot) &&
              (devicePath.size() == notesRoot.size() || devicePath[notesRoot.size()] == '\\');
  // A document spoken for the device arrives as a recording,
  // "report.docx" as "report.mp3"; a document that the library turns into
  // text is stored under the extension the device reads as text
  // ("report.docx" becomes "report.txt"); a note is stored as it is.
  const bool speech = !note && sendAudio_ && send::IsSpeakable(source);
  if (!name && speech) {
    fileName = send::ShortenDeviceName(send::SpeechDeviceName(send::MakeDeviceName(platform::NativeNamePart(source))));
    target = folder + fileName;
    devicePath = !target.empty() && target[0] == '\\'
                     ? core::JoinPath(links_.deviceRoot, target)
                     : core::JoinPath(core::JoinPath(links_.deviceRoot, links_.currentDeviceFolder), target);
  } else if (!name && !note && send::IsConvertedToText(source)) {
    fileName = send::ShortenDeviceName(send::TextDeviceName(send::MakeDeviceName(platform::NativeNamePart(source))));
    target = folder + fileName;
    devicePath = !target.empty() && target[0] == '\\'
                     ? core::JoinPath(links_.deviceRoot, target)
                     : core::JoinPath(core::JoinPath(links_.deviceRoot, links_.currentDeviceFolder), target);
  }

  // Two files of one batch that end up under one device name (names equal
  // but for case, or cut to the same 123 characters): the second would
  // silently replace the first, so ask as for a replacement.
  const std::string targetKey = platform::ToLowerAscii(devicePath);
  if (auto written = batchTargets_.find(targetKey); written != batchTargets_.end() && written->second != source) {
    context_.sounds.StopSound();
    core::PromptOptions ask = ReplaceQuestion();
    if (core::ProgramUtilities::ShowMessageBox(
            context_.prompter,
            "The Quillet file '" + platform::VisibleName(ShownDevicePath(devicePath)) + "'\nwas just written from '" +
                platform::VisibleName(written->second) + "'.\nDo you wish to replace it with '" +
                platform::VisibleName(source) + "'?",
            ask.Foreground(context_.handoffInProgress)) != core::PromptResult::Yes) {
      return 1;
    }
  }

  std::string sendPath = source;
  lastSentPath_ = sendPath;
  std::string fileTitle;
  if (!note) {
    if (title) fileTitle = *title;
    else context_.device.GetDefaultFileTitle(source, fileTitle);
    if (fileTitle.empty()) fileTitle = platform::NativeNamePart(source);
    if (speech) {
      // Without the synthesiser the user is told so, not that a conversion failed.
      if (!context_.services.Speech()) {
        context_.sounds.StopSound();
        return context_.services.ShowMessage(context_.services.SpeechMissingText(),
                                             core::PromptOptions().Buttons(core::PromptButtons::OkCancel)) ==
                       core::PromptResult::Cancel
                   ? 0
                   : 1;
      }
      bool cancelled = false;
      std::string refusal;
      std::string wav = ConvertToSpeech(source, options, cancelled, refusal);
      if (wav.empty()) {
        if (cancelled) return 0;
        // One box: why the file was refused where that is known.
        core::PromptOptions box = core::PromptOptions().Buttons(core::PromptButtons::OkCancel);
        return context_.services.ShowMessage(refusal.empty() ? "Error converting text to audio." : refusal, box) ==
                       core::PromptResult::Cancel
                   ? 0
                   : 1;
      }
      send::MarkAsSpeechFromText(options);
      speechFile.Hold(wav);
      speechFolder.Hold(wav.substr(0, wav.rfind('/')));
      sendPath = wav;
      lastSentPath_ = sendPath;
      useEx = true;
    }
  }

  int32_t kind = 0, locked = 0;
  if (context_.device.Exists(devicePath, kind) && kind == DV_KIND_FILE &&
      context_.device.IsLocked(devicePath, locked) && locked) {
    context_.sounds.StopSound();
    core::PromptOptions ask = ReplaceQuestion();
    // Asked even in quiet mode: a locked file is never replaced silently.
    if (core::ProgramUtilities::ShowMessageBox(context_.prompter,
                                               "The Quillet file '" +
                                                   platform::VisibleName(ShownDevicePath(devicePath)) +
                                                   "'\nalready exists and is locked.\nDo you wish to replace it?",
                                               ask.Foreground(context_.handoffInProgress)) != core::PromptResult::Yes) {
      return 1;
    }
    if (!context_.device.LockFile(devicePath, 0)) {
      context_.sounds.StopSound();
      links_.showDeviceError(-1, 0, false);
      return 1;
    }
  }

  runningCounter_ = 0;
  batchCancelled_ = false;
  context_.sounds.PlayProgressTone(-1);

  int32_t result;
  if (note) {
    if (!send::IsNoteFile(source)) {
      core::PromptOptions box = core::PromptOptions().Buttons(core::PromptButtons::OkCancel);
      return context_.services.ShowMessage("The file '" + platform::VisibleName(source) + "' is not a valid note file.",
                                           box) == core::PromptResult::Cancel
                 ? 0
                 : 1;
    }
    result = context_.device.SendFile(sendPath, devicePath, nullptr, options.record, 1);
  } else if (useEx) {
    int32_t start = 0, end = -1;
    if (platform::EqualsNoCase(send::PcExtension(source), ".aa")) {
      if (!links_.books.ChooseAudioRange(source, devicePath, start, end)) return 1;
      protectedAudio = true;
    }
    result = context_.device.SendFileEx(sendPath, devicePath, fileTitle.c_str(), start, end, protectedAudio ? 1 : 0,
                                        options.record);
  } else {
    result = context_.device.SendFile(sendPath, devicePath, fileTitle.c_str(), options.record, 0);
  }

  if (!result) {
    context_.sounds.StopSound();
    if (device::IsCardFull(context_.device)) {
      device::ReportCardFull(context_.prompter);
      return 0;
    }
    if (batchCancelled_) return 0;
    bool several = batchCount_ > 1;
    int answer = links_.showDeviceError(-1, 0, several);
    return several ? answer : 0;
  }
  // A braille-ready file or a PDF sent as text takes its page numbering along.
  const send::TextPreparation pages(context_.utilities.GetProgramFolder(), nullptr);
  if (!sendAudio_ &&
      !send::ApplyPageOffset(
          context_.device, source, devicePath,
          [this](const std::string& braille) {
            // started only for a braille file
            return send::BackTranslate(context_.services.BrailleTranslator(), braille);
          },
          [&pages](const std::string& pcPath, std::vector<long>& numbers) {
            return pages.ReadPageNumbers(pcPath, numbers);
          })) {
    context_.sounds.StopSound();
    links_.showDeviceError(-1, 0, false);
    return 0;
  }
  if (note)
    links_.notes.RecordNoteCopy(source, devicePath, NotesController::NoteDirection::PcToDevice,
                                context_.settings.SyncNotes != 0);
  if (speech) {
    // The recording stays until the batch is confirmed: the check reads the
    // copy back against it. Folder first, so the file goes first.
    batchRecordings_.emplace_back().Hold(speechFolder.Release());
    batchRecordings_.emplace_back().Hold(speechFile.Release());
  }
  context_.sounds.PlayCue("tube.wav");
  batchTargets_[targetKey] = source;
  sent = true;
  return 1;
}

std::string Sender::ConvertToSpeech(const std::string& source, send::SendOptions& options, bool& cancelled,
                                    std::string& refusal) {
  cancelled = false;
  std::string told;
  send::TextPreparation preparation(context_.utilities.GetProgramFolder(),
                                    [&told](const std::string& text) { told = text; });
  std::string text;
  if (!preparation.ReadFilteredText(source, &options.record, text)) {
    refusal = told;
    return {};
  }
  if (!told.empty()) context_.services.ShowMessage(told);  // the text was cut, and is spoken as far as it goes
  text += send::kSpeechEnding;

  // The recording is made in a fresh private folder inside the temporary
  // folder, so a link laid under its name there cannot redirect the write.
  std::string base =
      context_.settings.TempPath.empty() ? context_.utilities.GetTempFolder() : context_.settings.TempPath;
  std::string folder = base + "/ql-speech-XXXXXX";
  if (base.empty() || !mkdtemp(folder.data())) return {};
  std::string name = platform::NativeNamePart(source);
  core::ProgramUtilities::RemoveExtension(name);
  if (name.empty()) name = "speech";
  const std::string wav = folder + "/" + name + ".wav";
  auto discard = [&] {
    std::remove(wav.c_str());
    rmdir(folder.c_str());
  };

  device::TneLoader* speech = context_.services.Speech();
  if (!speech || speech->OpenOutput(wav) != TNE_OK) {
    discard();
    return {};
  }
  auto setStatus = [&](const std::string& status) {
    std::memset(options.record.status, 0, sizeof options.record.status);
    std::strncpy(options.record.status, status.c_str(), sizeof options.record.status - 1);
  };
  const size_t total = text.size();
  size_t done = 0;
  bool failed = false;
  while (done < total) {
    size_t cut = send::NextSpeechPiece(text, done);
    if (speech->Speak(text.substr(done, cut)) != TNE_OK) {
      failed = true;
      break;
    }
    done += cut;
    char status[64];
    std::snprintf(status, sizeof status, "Converting To Audio -- %u%%", send::SpeechPercent(done, total));
    setStatus(status);
    if (OnDeviceProgress(kSpeechPhase, static_cast<uint32_t>(done), static_cast<uint32_t>(total)) != 0) {
      cancelled = true;
      break;
    }
  }
  setStatus("");
  const bool closed = speech->CloseOutput() == TNE_OK;
  if (failed || cancelled || !closed) {
    discard();
    return {};
  }
  return wav;
}

BatchLinks Sender::MakeBatchLinks() {
  return {[this] {
            StartGathering();
            batch_.clear();
          },
          [this] { batch_.clear(); },
          [this](const std::string& pcPath, const std::string& deviceFolder) {
            return AddFileToBatch(pcPath, deviceFolder);
          },
          [this](bool clearAfter, bool deleteAfter, bool forceQueue, bool noCompletionSound, bool* allDone) {
            return SendOrQueueBatch(clearAfter, deleteAfter, forceQueue, noCompletionSound, allDone);
          },
          batch_,
          notSent_};
}

void Sender::InstallManual() {
  const std::string name = res::LoadString(res::IDS_MANUAL_NAME);
  const std::string pcCopy = context_.utilities.GetProgramFolder() + "/" + name;
  struct stat st;
  if (stat(pcCopy.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  const int64_t pcTime = st.st_mtime;
  const std::string deviceCopy = core::JoinPath(links_.deviceRoot, name);
  uint32_t deviceTime = 0;
  if (!context_.device.GetModifiedTime(deviceCopy, deviceTime)) deviceTime = 0;
  // A device copy less than a minute older is the same manual.
  if (static_cast<int64_t>(deviceTime) > pcTime || pcTime - static_cast<int64_t>(deviceTime) < 60) return;

  const long sounds = context_.settings.Sounds;
  context_.settings.Sounds = 0;  // the manual goes out without the tones of a send
  const int savedNumber = batchNumber_, savedCount = batchCount_;
  batchNumber_ = batchCount_ = 1;
  send::SendOptions options;
  BuildSendOptions(options, pcCopy);
  bool sent = false;
  const bool useEx = context_.device.CanBeFilteredEx(pcCopy) != 0;
  SendOneFile(pcCopy, "\\", sent, options, nullptr, nullptr, useEx, false);
  batchTargets_.clear();
  batchFolders_.clear();
  if (sent) context_.device.SetModifiedTime(deviceCopy, static_cast<uint32_t>(pcTime));
  else links_.showDeviceError(-1, 0, false);
  // The manual's former name.
  context_.device.RemoveFile(core::JoinPath(links_.deviceRoot, "Quillet and Quillet Transfer User's Manual.txt"));
  batchNumber_ = savedNumber;
  batchCount_ = savedCount;
  context_.settings.Sounds = sounds;
}

}  // namespace app
