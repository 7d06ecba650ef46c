// Device file operations of the main window: delete, properties, new folder.
#include <cstdio>
#include <ctime>

#include "app/FileOperations.h"
#include "core/DevicePaths.h"
#include "device/DvLink.h"
#include "platform/TextPath.h"
#include "send/SendRules.h"

namespace app {

// Runs the commands of the device list against the device, asking the user first where needed.
// Each command reads the list's lines through references in `links_`, so after `refresh` the same
// reference shows the new lines and older line numbers may no longer fit. Deleting goes from
// DeleteSelected to DeleteDeviceFile or DeleteDeviceFolder, the latter calling itself for
// subfolders and DeleteDeviceFile for files. These two report failure by returning 0 and leave the
// error message to DeleteSelected, while `kept` tells it whether the item is still there.
std::string FormatDeviceTime(uint32_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  tm local {};
  localtime_r(&t, &local);
  char buf[96];
  std::strftime(buf, sizeof buf, "%A, %b %d, %Y, %I:%M %p", &local);
  return buf;
}

// Folder names must arrive without the list's suffix, as DeleteSelected passes them; the text goes
// between the quotes unchanged.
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

// Works on copies of the chosen lines, taken before anything is removed. The first failure ends
// the run: items already removed stay removed, later ones are not tried, and the list is read
// again either way.
void FileOperations::DeleteSelected() {
  if (!context_.view) return;
  std::vector<int> lines = context_.view->SelectedDeviceLines();
  std::vector<DeviceItem> selected;
  for (int line : lines) {
    if (line < 0 || line >= static_cast<int>(links_.deviceItems.size())) continue;
    DeviceItem item = links_.deviceItems[line];
    if (item.kind == DeviceItem::Placeholder) continue;
    // The line reads name plus suffix, but the device knows only the name.
    if (item.kind == DeviceItem::Folder)
      item.text.erase(item.text.size() - std::min(item.text.size(), links_.folderSuffix.size()));
    selected.push_back(item);
  }
  if (selected.empty()) return;
  if (context_.settings.PromptOnDelete) {
    core::PromptOptions ask = core::PromptOptions().Caption("Confirm Delete").Icon(core::PromptIcon::Question)
                            .Buttons(core::PromptButtons::YesNo);
    const std::string question = DeleteQuestion(selected);
    if (core::ProgramUtilities::ShowMessageBox(context_.prompter, question, ask) != core::PromptResult::Yes) return;
  }
  context_.view->SetBusy(true);
  context_.services.SetStatusText("Deleting...");
  bool removedAny = false;
  for (const DeviceItem& item : selected) {
    bool kept = false;
    int ok = item.kind == DeviceItem::Folder ? DeleteDeviceFolder(item.text, kept) : DeleteDeviceFile(item.text, kept);
    if (!ok) {
      links_.showDeviceError(-1, 0, false);
      break;
    }
    // Counts only items that are gone. A folder that stays because a file in it was kept does not
    // move the caret, even if other files in it were removed.
    removedAny = removedAny || !kept;
  }
  int first = lines.front();
  links_.refresh();
  if (removedAny) context_.view->SetDeviceCaret(std::min<int>(first, static_cast<int>(links_.deviceItems.size()) - 1));
  context_.view->SetBusy(false);
}

// `kept` starts true and turns false only once the removal has succeeded. A user's No therefore
// returns 1 with `kept` true, which lets the caller go on with the next file.
int FileOperations::DeleteDeviceFile(const std::string& path, bool& kept) {
  kept = true;
  int32_t locked = 0;
  if (!context_.device.IsLocked(path, locked)) return 0;
  if (locked) {
    // Asked even in quiet mode: a locked file is never removed silently.
    // No is the default: Enter must never remove a locked file by accident.
    core::PromptOptions ask = core::PromptOptions().Caption("Confirm File Delete").Icon(core::PromptIcon::Question)
                            .Buttons(core::PromptButtons::YesNo).DefaultButton(1);
    const std::string question = "The file " + path + " is locked.\nDo you want to delete it anyway?";
    if (core::ProgramUtilities::ShowMessageBox(context_.prompter, question, ask) != core::PromptResult::Yes) {
      return 1;
    }
    if (!context_.device.LockFile(path, 0)) return 0;
  }
  int32_t result = context_.device.RemoveFile(path);
  if (result) kept = false;
  return result ? 1 : 0;
}

// `folder` is relative to the folder shown in the list, at every depth: "A" holding "B" recurses
// with "A\B", and the full path is rebuilt from the root each time. Contents go before the folder
// itself, and a failure at any depth returns 0 through all levels.
int FileOperations::DeleteDeviceFolder(const std::string& folder, bool& kept) {
  kept = true;
  std::string full = core::JoinPath(core::JoinPath(links_.deviceRoot, links_.currentDeviceFolder), folder);
  std::string list;
  bool keptSomething = false;
  if (!context_.device.GetFiles(full, list)) return 0;
  // Each name ends in a line feed: "a\nb\n" gives "a" at 0 and "b" at 2, then the search from 4
  // finds nothing. An empty list skips the loop.
  for (size_t start = 0, nl; (nl = list.find('\n', start)) != std::string::npos; start = nl + 1) {
    bool fileKept = false;
    if (!DeleteDeviceFile(full + "\\" + list.substr(start, nl - start), fileKept)) return 0;
    keptSomething = keptSomething || fileKept;
  }
  // Reuses `list`, so the files must be finished first.
  if (!context_.device.GetFolders(full, list, true)) return 0;
  for (size_t start = 0, nl; (nl = list.find('\n', start)) != std::string::npos; start = nl + 1) {
    bool folderKept = false;
    if (!DeleteDeviceFolder(folder + "\\" + list.substr(start, nl - start), folderKept)) return 0;
    keptSomething = keptSomething || folderKept;
  }
  if (keptSomething) return 1;  // the folder stays with what the user kept
  // The device's notes folder is emptied but never removed.
  const std::string& root = links_.deviceRoot;
  // With root "E:", the path "E:\NOTES" leaves "\NOTES". Only that folder matches, in upper or
  // lower case; its subfolders are removed like others.
  std::string belowRoot = full.size() > root.size() ? full.substr(root.size()) : std::string();
  if (platform::EqualsNoCase(belowRoot, "\\NOTES")) return 1;
  int32_t result = context_.device.RemoveFolder(full);
  if (result) kept = false;
  return result ? 1 : 0;
}

// Shows the first selected line when several are selected.
void FileOperations::ShowProperties() {
  DeviceItem item;
  if (!links_.selectedItem(false, item)) return;
  if (item.kind == DeviceItem::Folder) {
    context_.prompter.Beep();
    return;
  }
  DvAttributes record{};
  char title[256] = {};
  record.title = title;
  // One byte less than the zeroed buffer, so a title of full length still ends in a zero.
  record.titleCapacity = sizeof title - 1;
  if (!context_.device.GetAttributes(item.text, record)) {
    links_.showDeviceError(-1, 0, false);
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
  const int note = links_.notes.FindNoteEntry(item.text);
  values.synchronized = note >= 0 && links_.notes.NoteSync()[static_cast<size_t>(note)].synchronised;
  values.synchronizedEnabled = note >= 0;
  // The dialog edits a copy, so comparing it with `values` afterwards writes only what the user
  // changed.
  FileProperties edited = values;
  if (!links_.dialogs || !links_.dialogs->EditProperties(edited)) return;
  if (edited.locked != values.locked && !context_.device.LockFile(item.text, edited.locked ? 1 : 0)) {
    links_.showDeviceError(-1, 0, false);
  }
  // Reached even when the lock change failed, as the two settings are independent.
  if (note >= 0 && edited.synchronized != values.synchronized) links_.notes.SetSynchronised(note, edited.synchronized);
}

// Creates the folder, then reads the list again to find and select its line.
void FileOperations::NewFolder() {
  std::string typed;
  if (!links_.dialogs || !links_.dialogs->AskNewFolderName(typed)) return;
  // The name is kept as typed: what the card cannot hold gets the stand-ins
  // of the send's naming rule, and a name that cannot be one folder's is
  // refused with the reason.
  std::string problem;
  std::string name = send::NewFolderDeviceName(typed, problem);
  if (!problem.empty()) {
    context_.services.ShowMessage(problem, core::PromptOptions().Icon(core::PromptIcon::Warning));
    return;
  }
  if (name.empty()) return;
  if (!context_.device.MakeFolder(name)) {
    links_.showDeviceError(-1, 0, false);
    return;
  }
  links_.refresh();
  for (size_t i = 0; i < links_.deviceItems.size(); ++i) {
    // Matching name and suffix together passes over a file of the same name. With no match the
    // selection is left alone.
    if (links_.deviceItems[i].text == name + links_.folderSuffix) {
      context_.view->SelectDeviceLineAtTop(static_cast<int>(i));
      break;
    }
  }
}

}  // namespace app
