#pragma once
// The main window: the PC browser on the left, the device's folder and files
// on the right, favourites, preview and the status line. It forwards its
// events to the controller (CQLUI) and shows what the controller tells it.
#include <wx/dialog.h>
#include <wx/filectrl.h>
#include <wx/timer.h>

typedef struct _GtkWidget GtkWidget;

#include <memory>
#include <vector>

#include "app/DeviceDialogs.h"
#include "app/MainView.h"
#include "ui/SyncDialogs.h"
#include "ui/WxBookDialogs.h"
#include "send/QueueDialogModel.h"

class wxButton;
class wxChoice;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

namespace app {
class AutomationNoteDialogs;
class AutomationPrompter;
class CQLUI;
}  // namespace app

namespace ui {

class CDisconnectNoticeDlg;
class KeyHook;
struct KeyChord;

class MainWindow : public wxDialog, public app::MainView, public app::DeviceDialogs, public send::QueueDialogView {
 public:
  MainWindow(app::CQLUI& controller, app::AutomationPrompter* automation);
  ~MainWindow() override;

  // MainView.
  bool IsTopLevelEnabled() const override;
  bool IsForeground() const override { return const_cast<MainWindow*>(this)->IsActive(); }
  void BringToFront() override;
  void CloseWindow() override;
  void ShowStatusText(const std::string& text) override;
  void Announce(const std::string& text) override;
  void SetQueuedButtonEnabled(bool enabled) override;
  void ShowDeviceItems(const std::vector<app::DeviceItem>& items) override;
  std::vector<int> SelectedDeviceLines() const override;
  void ClearDeviceSelection() override;
  int DeviceCaretLine() const override;
  void SetDeviceCaret(int line) override;
  void SelectDeviceLineAtTop(int line) override;
  void ShowDeviceFolder(const std::string& folder) override;
  std::string DeviceFolderText() const override;
  void ShowFavourites(const std::vector<std::string>& entries) override;
  int SelectedFavourite() const override;
  std::string PcFolder() const override;
  std::vector<std::string> PcSelection() const override;
  void NavigatePcFolder(const std::string& folder, bool focusList) override;
  bool FocusPcFileList() override;
  void SetBusy(bool busy) override;
  void ShowPreviewText(const std::string& text) override;
  int PreviewSelectionStart() const override;
  void SetPreviewCaret(int position) override;

  // DeviceDialogs.
  bool EditProperties(app::FileProperties& values) override;
  bool AskNewFolderName(std::string& name) override;
  app::DisconnectNoticeEnd ShowDisconnectNotice(const std::string& caption, const std::string& text) override;
  void CloseDisconnectNotice() override;

  // QueueDialogView.
  send::QueueChoice ShowQueueDialog(send::QueueDialogModel& model) override;

 private:
  void CreateControls();
  void BindEvents();
  void OnCommand(wxCommandEvent& event);
  // Every key of the window, before any control sees it; true when taken.
  bool OnKey(const KeyChord& chord);
  bool ActivateMnemonic(char letter);
  // Enter in the PC file list: the selection is sent, a single folder opens.
  // Space in a list: the caret's line is picked or let go, and that is said.
  void ToggleCaretLine(GtkWidget* list, bool deviceList);
  // Picks the device list's caret line when nothing is picked.
  void TakeCaretLineAsPicked();
  // Enter in the file chooser's location box: the typed folder is opened.
  bool GoToTypedPcFolder(GtkWidget* entry);
  bool SendFromPcList();
  void OnDeviceListContextMenu(wxContextMenuEvent& event);
  void ShowDeviceMenu(wxPoint where);
  void OnTimer(wxTimerEvent& event);

  app::CQLUI& controller_;
  app::AutomationPrompter* automation_;
  wxFileCtrl* pcBrowser_ = nullptr;
  wxTextCtrl* deviceFolder_ = nullptr;
  wxListBox* deviceList_ = nullptr;
  wxChoice* favourites_ = nullptr;
  wxTextCtrl* preview_ = nullptr;
  wxButton* queued_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxTimer timer_;
  int busyDepth_ = 0;
  // Alt+letter: the control a label names (focused) or a button (pressed).
  struct Mnemonic {
    char letter;
    wxWindow* target;
    bool press;
  };
  std::vector<Mnemonic> mnemonics_;
  std::unique_ptr<KeyHook> keyHook_;
  WxNoteDialogs noteDialogs_{this};
  std::unique_ptr<app::AutomationNoteDialogs> automationNotes_;
  CDisconnectNoticeDlg* notice_ = nullptr;  // while the notice is up
  WxBookDialogs bookDialogs_{this, automation_};
};

// The spoken name of the device list showing a device folder.
std::string DeviceListName(const std::string& folder);

// The PC browser's filter list, as wx wildcards ("description|patterns|...").
wxString BrowserWildcards();
// The patterns of a filter entry by its index; empty when there is none.
std::string BrowserPatterns(int index);

}  // namespace ui
