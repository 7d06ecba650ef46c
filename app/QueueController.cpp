// The pending queue: copies made while the Quillet is away, the queue dialog
// and the sending of what waits there.
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/QueueController.h"
#include "platform/Folders.h"
#include "platform/TextPath.h"
#include "send/PendingQueue.h"
#include "send/SendRules.h"

namespace app {

namespace {

// Where copies are written before they are renamed into the queue: beside
// the pending folder, so a half copy is never inside it.
std::string QueueWorkFolder() {
  std::string user = core::ProgramUtilities::GetUserDataFolder();
  return user.empty() ? std::string() : user + "/pending-incoming";
}

}  // namespace

int QueueController::QueueFile(const std::string& source, const std::string& deviceFolder, bool& queued) {
  queued = false;
  const std::string name = platform::NativeNamePart(source);
  if (send::IsTalkingBookStart(source)) {
    core::PromptOptions box = core::PromptOptions().Buttons(core::PromptButtons::OkCancel);
    const core::PromptResult answer =
        context_.services.ShowMessage("Digital Talking Books cannot be queued.", box, true);
    return answer == core::PromptResult::Cancel ? 0 : 1;
  }
  // Every failure says which file and why; the batch then stops, as the
  // files after it would fail the same way.
  auto fail = [&](const std::string& why) {
    context_.sounds.StopSound();
    core::PromptOptions box = core::PromptOptions().Icon(core::PromptIcon::Error);
    context_.services.ShowMessage(name + " was not queued: " + why, box, true);
    return 0;
  };
  std::string pending = core::ProgramUtilities::GetPendingFolder();
  if (pending.empty()) {
    std::string user = core::ProgramUtilities::GetUserDataFolder();
    return fail("the folder for queued files (" + (user.empty() ? std::string("pending") : user + "/pending") +
                ") cannot be made.");
  }
  std::string sub;
  if (!send::PendingSubfolder(deviceFolder, sub)) return fail("the Quillet folder " + deviceFolder + " is not valid.");
  if (!sub.empty() && !send::MakePendingFolders(pending, deviceFolder)) {
    return fail("the folder " + pending + "/" + sub + " cannot be made.");
  }
  std::string error;
  std::string work = QueueWorkFolder();
  if (work.empty()) return fail("the folder for queued files cannot be made.");
  if (!send::CopyIntoQueue(source, sub.empty() ? pending : pending + "/" + sub, work, error)) {
    return fail(error + ".");
  }
  queued = true;
  return 1;
}

bool QueueController::ShowQueue() {
  std::string pending = core::ProgramUtilities::GetPendingFolder();
  if (pending.empty() || !send::HasQueuedEntries(pending) || !queueDialog_ || !context_.view) return false;
  send::QueueDialogModel model(pending, links_.isConnected(), links_.currentDeviceFolder);
  switch (queueDialog_->ShowQueueDialog(model)) {
    case send::QueueChoice::Browse:
      if (!core::ProgramUtilities::OpenWithShell(pending)) context_.prompter.Beep();
      return false;
    case send::QueueChoice::DeleteAll: {
      core::PromptOptions ask = core::PromptOptions().Caption("Confirm Delete").Icon(core::PromptIcon::Question)
                              .Buttons(core::PromptButtons::YesNo).DefaultButton(1);
      if (core::ProgramUtilities::ShowMessageBox(context_.prompter,
                                                 "Delete every file waiting to be sent to the Quillet?",
                                                 ask) != core::PromptResult::Yes) {
        return false;
      }
      // Everything goes, the files at the top included.
      send::ClearFolderTree(pending, true);
      context_.services.AnnounceStatus(send::HasQueuedEntries(pending) ? "Some queued files could not be deleted."
                                                    : "The queue is empty.");
      return true;
    }
    case send::QueueChoice::SendAudio:
      if (!links_.isConnected()) {
        context_.services.ShowMessage("The Quillet must be connected to use this feature.");
        return false;
      }
      links_.sendAudio = true;
      [[fallthrough]];
    case send::QueueChoice::SendNow:
      if (!links_.isConnected()) {
        links_.sendAudio = false;
        return false;
      }
      return SendQueueNow(pending);
    case send::QueueChoice::Close:
      break;
  }
  return false;
}

bool QueueController::SendQueueNow(const std::string& pending) {
  const bool audio = links_.sendAudio;
  // Books go first in batches of their own; a book that stays does not keep
  // the other files from going.
  bool booksDone = true;
  for (const std::string& name : send::FolderEntries(pending)) {
    std::string path = pending + "/" + name;
    if (send::IsBooksFolderName(name) && platform::KindOfPath(path) == platform::PathKind::Folder) {
      if (!SendQueuedBooks(path)) booksDone = false;
    }
  }
  links_.sendAudio = audio;
  // The folders below the pending folder are device folders already, so
  // their names go to the device as they are.
  links_.batch.start();
  bool goOn = true;
  std::function<bool(const std::string&, const std::string&)> gather = [&](const std::string& folder,
                                                                           const std::string& deviceFolder) {
    for (const std::string& name : send::FolderEntries(folder)) {
      std::string path = folder + "/" + name;
      struct stat st;
      if (lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (deviceFolder.empty() && send::IsBooksFolderName(name)) continue;
        if (!gather(path, deviceFolder.empty() ? name : deviceFolder + "\\" + name)) return false;
      } else if (!links_.batch.addFile(path, deviceFolder)) {
        return false;
      }
    }
    return true;
  };
  goOn = gather(pending, "");
  if (!goOn) {
    links_.batch.clear();
    links_.sendAudio = false;
    send::ClearFolderTree(pending, false);
    return false;
  }
  bool sent = false;
  if (!links_.batch.entries.empty()) {
    // Every copy confirmed on the card is deleted; the others stay queued.
    sent = links_.batch.send(true, true, false, false, nullptr);
  }
  links_.sendAudio = false;
  send::ClearFolderTree(pending, false);
  return sent && booksDone;
}

bool QueueController::SendQueuedBooks(const std::string& booksFolder) {
  bool allDone = true;
  bool lastSent = false;
  for (const std::string& book : send::FolderEntries(booksFolder)) {
    std::string bookPath = booksFolder + "/" + book;
    if (platform::KindOfPath(bookPath) != platform::PathKind::Folder) continue;
    links_.batch.start();
    bool added = true;
    std::string ncc;
    for (const std::string& name : send::FolderEntries(bookPath)) {
      std::string path = bookPath + "/" + name;
      if (platform::EqualsNoCase(name, "ncc.html")) ncc = path;
      else if (added && platform::EqualsNoCase(send::PcExtension(name), ".opf"))
        added = links_.batch.addFile(path, book) != 0;
    }
    if (added && !ncc.empty()) added = links_.batch.addFile(ncc, book) != 0;
    if (!added || links_.batch.entries.empty()) {
      // Cancelled, or a folder that holds no book: it stays, and so do the books after it.
      links_.batch.clear();
      allDone = false;
      break;
    }
    bool walked = false;
    // A queued audio book that fits goes whole, without its range dialog.
    links_.wholeBookMode = true;
    lastSent = links_.batch.send(true, false, false, true, &walked);
    links_.wholeBookMode = false;
    // A book leaves the queue only when every one of its files reached the card.
    if (!walked || !links_.batch.notSent.empty()) {
      allDone = false;
      break;
    }
    send::ClearFolderTree(bookPath, true);
    rmdir(bookPath.c_str());
  }
  if (allDone) rmdir(booksFolder.c_str());
  if (lastSent) context_.sounds.PlaySound("sus4.wav", 1);
  return allDone;
}

}  // namespace app
