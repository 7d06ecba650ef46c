// The commands of the main window's buttons, keys and menus, and which of
// them can act now.
#include "app/CQLUI.h"
#include "update/FirmwareRules.h"
#include "resources/ids.h"

namespace app {

// Answers whether a command can act now and carries out the command chosen, both keyed by the same
// resource ids. OnCommand does not consult IsCommandEnabled, so a condition added to one does not
// reach the other. The startup tasks run once, in a fixed order that puts updates ahead of work on
// the device. Sending audio is the ordinary send with a mode set first.
bool CQLUI::IsCommandEnabled(int id) const {
  switch (id) {
    case res::ID_DELETE:
      return IsConnected() && view_ && !browser_.SelectedRealLines().empty();
    case res::ID_PROPERTIES: {
      if (!IsConnected() || !view_) return false;
      std::vector<int> lines = browser_.SelectedRealLines();
      // Only the first selected line decides: a folder there disables Properties, while a folder
      // further down the selection does not.
      return !lines.empty() && browser_.Items()[lines.front()].kind != DeviceItem::Folder;
    }
    case res::ID_NEW_FOLDER:
    case res::ID_REFRESH:
      return IsConnected();
    case res::ID_RETRIEVE:
    case res::ID_MARK_SYNCHRONIZED:
    case res::ID_MARK_NOT_SYNCHRONIZED:
      return IsConnected() && view_ && IsInNotesFolder() && !browser_.SelectedDeviceFiles().empty();
    default:
      return true;
  }
}

void CQLUI::OnCommand(int id) {
  ResetIdleCount();
  resultOnStatusLine_ = false;  // the user moved on: the space line may come back
  switch (id) {
    case res::IDC_SEND: OnFileNameOK(); break;
    case res::ID_SEND_AUDIO: SendAudio(); break;
    case res::ID_DELETE: DeleteSelected(); break;
    case res::ID_NEW_FOLDER: NewFolder(); break;
    case res::ID_PROPERTIES: ShowProperties(); break;
    case res::ID_REFRESH: Refresh(); break;
    case res::ID_RETRIEVE: Retrieve(); break;
    case res::ID_MARK_SYNCHRONIZED: MarkNotes(true); break;
    case res::ID_MARK_NOT_SYNCHRONIZED: MarkNotes(false); break;
    case res::ID_FOCUS_PC_LIST:
      if (view_ && !view_->FocusPcFileList()) prompter_.Beep();
      break;
    case res::IDC_HELP: OpenManual(); break;
    case res::IDC_OPTIONS: ShowOptions(); break;
    case res::IDC_ABOUT: ShowAbout(); break;
    case res::IDC_QUEUED:
      ShowQueue();
      UpdateQueuedButton();
      break;
    case res::ID_FASTER:
    case res::ID_SLOWER:
    case res::ID_NORMAL_SPEED:
      OnSpeedKey(id);
      break;
    case res::ID_ESCAPE: StopPreview(); break;
    case res::ID_PLAY_AGAIN: PreviewAgain(); break;
    // True skips back and false forward; the distance is in milliseconds, so 2000 is two seconds.
    case res::ID_BACK_2S: SkipPreview(true, 2000); break;
    case res::ID_FORWARD_2S: SkipPreview(false, 2000); break;
    case res::ID_BACK_30S: SkipPreview(true, 30000); break;
    case res::ID_FORWARD_30S: SkipPreview(false, 30000); break;
    default:
      // A command this window does not know only beeps.
      prompter_.Beep();
      break;
  }
}

void CQLUI::RunStartupTasks() {
  if (startupTasksDone_) return;
  // Set before any task runs, so a second call made while one is still open returns at once.
  startupTasksDone_ = true;
  // Updates first: a firmware send or a program install ends the program here.
  if (RunStartupUpdateCheck()) return;
  CheckFirmwareRequired();
  // The reader must be new enough for this program.
  core::FileVersion reader;
  if (std::string path = utilities_.GetReaderPath();
      !path.empty() && core::ProgramUtilities::ReadFileVersion(path, reader) && update::ReaderNeedsUpdate(reader.ms, reader.ls))
    OfferReaderUpdate(reader.ms, reader.ls);
  if (updated_) {
    ReportUpdated(false);
    FinishUpdate();
  }
  if (IsConnected()) {
    if (settings_.SyncOnConnect) SynchronizeNotes();
    ProcessDeletionList();
    ShowQueue();
    UpdateQueuedButton();
  }
  if (view_) view_->FocusPcFileList();
  // Done after the steps above, so the list and the space line show the card as those steps left
  // it.
  RefreshDeviceList();
  UpdateSpaceLine();
  ScanDrivesForBooks();
}

void CQLUI::SendAudio() {
  if (!IsConnected()) {
    ShowMessage("The Quillet must be connected to use this feature.");
    return;
  }
  // The mode has to be set before OnFileNameOK, which starts the send itself. The connection is
  // checked above because IsCommandEnabled answers true for this command through its default case.
  sender_.SendAudioMode() = true;
  OnFileNameOK();
}

}  // namespace app
