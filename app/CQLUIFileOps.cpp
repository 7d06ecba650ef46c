// Device file operations of the main window: delete, properties, new folder.
#include <cstdio>
#include <ctime>

#include "app/CQLUI.h"
#include "core/DevicePaths.h"
#include "device/DvLink.h"
#include "platform/TextPath.h"
#include "send/SendRules.h"

namespace app {
// Deletes files and folders from the device, shows and edits a file's properties, and creates
// folders. DeleteSelected turns the selected lines into items and passes them to DeleteDeviceFile
// or DeleteDeviceFolder, which return 0 when the device fails and report through kept whether the
// item is still there. That keeps a user's refusal apart from an error. Deleting and creating both
// end by reloading the list, so line numbers taken earlier may then point at other items.
std::string FormatDeviceTime(uint32_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  tm local {};
  localtime_r(&t, &local);
  char buf[96];
  std::strftime(buf, sizeof buf, "%A, %b %d, %Y, %I:%M %p", &local);
  return buf;
}

std::string DeleteQuestion(const std::vector<DeviceItem>& selected) {
  std::string q = "Are you sure you want to delete ";
  if (selected.size() == 1) {
    q += selected[0].kind == DeviceItem::Folder ? "the folder '" : "the file '";
    q += selected[0].text + "'";
  } else {
    q += "these " + std::to_string(selected.size()) + " items";
  }
  return q + " from the Quillet?";
}

void CQLUI::DeleteSelected() {
  if (!view_) return;
  std::vector<int> lines = view_->SelectedDeviceLines();
  std::vector<DeviceItem> selected;
  for (int line : lines) {
    if (line < 0 || line >= static_cast<int>(deviceItems_.size())) continue;
    DeviceItem item = deviceItems_[line];
    if (item.kind == DeviceItem::Placeholder) continue;
    // Folders are listed with folderSuffix_ after the name, and the device calls need the bare
    // name: with a suffix of three characters, a text of eight is cut to five. The min keeps the
    // subtraction from wrapping when the text is shorter than the suffix.
    if (item.kind == DeviceItem::Folder) item.text.erase(item.text.size() - std::min(item.text.size(), folderSuffix_.size()));
    selected.push_back(item);
  }
  if (selected.empty()) return;
  if (settings_.PromptOnDelete) {
    core::PromptOptions ask = core::PromptOptions().Caption("Confirm Delete").Icon(core::PromptIcon::Question).Buttons(core::PromptButtons::YesNo);
    if (core::ProgramUtilities::ShowMessageBox(prompter_, DeleteQuestion(selected), ask) != core::PromptResult::Yes) return;
  }
  view_->SetBusy(true);
  SetStatusText("Deleting...");
  bool removedAny = false;
  for (const DeviceItem& item : selected) {
    bool kept = false;
    int ok = item.kind == DeviceItem::Folder ? DeleteDeviceFolder(item.text, kept) : DeleteDeviceFile(item.text, kept);
    // The first device failure ends the run; what was already removed stays removed, and the
    // refresh below still follows.
    if (!ok) {
      ShowDeviceError(-1, 0, false);
      break;
    }
    removedAny = removedAny || !kept;
  }
  int first = lines.front();
  RefreshDeviceList();
  UpdateSpaceLine();
  if (removedAny) view_->SetDeviceCaret(std::min<int>(first, static_cast<int>(deviceItems_.size()) - 1));
  view_->SetBusy(false);
}

int CQLUI::DeleteDeviceFile(const std::string& path, bool& kept) {
  kept = true;
  int32_t locked = 0;
  if (!device_.IsLocked(path, locked)) return 0;
  if (locked) {
    // Asked even in quiet mode: a locked file is never removed silently.
    // No is the default: Enter must never remove a locked file by accident.
    core::PromptOptions ask = core::PromptOptions().Caption("Confirm File Delete").Icon(core::PromptIcon::Question)
                            .Buttons(core::PromptButtons::YesNo).DefaultButton(1);
    if (core::ProgramUtilities::ShowMessageBox(prompter_, "The file " + path + " is locked.\nDo you want to delete it anyway?",
                                         ask) != core::PromptResult::Yes) {
      // A refusal counts as success with kept still true, so the caller goes on to the next item.
      return 1;
    }
    if (!device_.LockFile(path, 0)) return 0;
  }
  int32_t result = device_.RemoveFile(path);
  if (result) kept = false;
  return result ? 1 : 0;
}

// Works from the inside out: files first, then subfolders by calling itself, then the folder. The
// folder argument is relative to the current device folder and grows with each level, such as
// Books and then Books\Old, while full is rebuilt from the root each time. A failure returns 0 at
// once, with earlier removals done.
int CQLUI::DeleteDeviceFolder(const std::string& folder, bool& kept) {
  kept = true;
  std::string full = core::JoinPath(core::JoinPath(deviceRoot_, currentDeviceFolder_), folder);
  std::string list;
  bool keptSomething = false;
  if (!device_.GetFiles(full, list)) return 0;
  // A name counts only when a newline ends it; an empty list skips the loop.
  for (size_t start = 0, nl; (nl = list.find('\n', start)) != std::string::npos; start = nl + 1) {
    bool fileKept = false;
    if (!DeleteDeviceFile(full + "\\" + list.substr(start, nl - start), fileKept)) return 0;
    keptSomething = keptSomething || fileKept;
  }
  if (!device_.GetFolders(full, list, true)) return 0;
  for (size_t start = 0, nl; (nl = list.find('\n', start)) != std::string::npos; start = nl + 1) {
    bool folderKept = false;
    if (!DeleteDeviceFolder(folder + "\\" + list.substr(start, nl - start), folderKept)) return 0;
    keptSomething = keptSomething || folderKept;
  }
  if (keptSomething) return 1;  // the folder stays with what the user kept
  // The device's notes folder is emptied but never removed.
  std::string belowRoot = full.size() > deviceRoot_.size() ? full.substr(deviceRoot_.size()) : std::string();
  // The match ignores case and covers only the folder directly below the root, so \BOOKS\NOTES is
  // still removed. kept stays true because the folder is still there.
  if (platform::EqualsNoCase(belowRoot, "\\NOTES")) return 1;
  int32_t result = device_.RemoveFolder(full);
  if (result) kept = false;
  return result ? 1 : 0;
}

void CQLUI::ShowProperties() {
  DeviceItem item;
  if (!GetSelectedDeviceItem(false, item)) return;
  if (item.kind == DeviceItem::Folder) {
    prompter_.Beep();
    return;
  }
  DvAttributes record{};
  char title[256] = {};
  record.title = title;
  // One byte less than the buffer, 255 of 256, so the zero at the end survives a title that fills
  // the capacity.
  record.titleCapacity = sizeof title - 1;
  if (!device_.GetAttributes(item.text, record)) {
    ShowDeviceError(-1, 0, false);
    return;
  }
  FileProperties values;
  values.caption = item.text + " Properties";
  values.title = std::string("Title:\t\t") + title;
  values.size = "Size:\t\t" + core::ProgramUtilities::FormatSize(record.size);
  values.created = "Created:\t" + FormatDeviceTime(record.created);
  values.modified = "Modified:\t" + FormatDeviceTime(record.modified);
  values.locked = record.flags & DV_FLAG_LOCKED;
  // Only a note that is one of a pair can be switched in or out of note synchronisation.
  const int note = FindNoteEntry(item.text);
  values.synchronized = note >= 0 && NoteSync()[static_cast<size_t>(note)].synchronised;
  values.synchronizedEnabled = note >= 0;
  // The dialog edits a copy; comparing it with values means only a changed setting is written.
  FileProperties edited = values;
  if (!dialogs_ || !dialogs_->EditProperties(edited)) return;
  if (edited.locked != values.locked && !device_.LockFile(item.text, edited.locked ? 1 : 0)) {
    ShowDeviceError(-1, 0, false);
  }
  if (note >= 0 && edited.synchronized != values.synchronized) SetSynchronised(note, edited.synchronized);
}

void CQLUI::NewFolder() {
  std::string typed;
  if (!dialogs_ || !dialogs_->AskNewFolderName(typed)) return;
  // The name is kept as typed: what the card cannot hold gets the stand-ins
  // of the send's naming rule, and a name that cannot be one folder's is
  // refused with the reason.
  std::string problem;
  std::string name = send::NewFolderDeviceName(typed, problem);
  if (!problem.empty()) {
    ShowMessage(problem, core::PromptOptions().Icon(core::PromptIcon::Warning));
    return;
  }
  if (name.empty()) return;
  if (!device_.MakeFolder(name)) {
    ShowDeviceError(-1, 0, false);
    return;
  }
  RefreshDeviceList();
  UpdateSpaceLine();
  for (size_t i = 0; i < deviceItems_.size(); ++i) {
    // The list shows folders with the suffix, so the new name is matched with it added.
    if (deviceItems_[i].text == name + folderSuffix_) {
      view_->SelectDeviceLineAtTop(static_cast<int>(i));
      break;
    }
  }
}

void CQLUI::Refresh() {
  RefreshDeviceList();
  UpdateSpaceLine();
}

}  // namespace app
