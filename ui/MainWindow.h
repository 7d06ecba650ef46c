#pragma once
// The main window: the PC browser on the left, the device's folder and files
// on the right, favourites, preview and the status line. It forwards its
// events to the controller (CQLUI) and shows what the controller tells it.
#include <wx/dialog.h>
#include <wx/filectrl.h>
#include <wx/timer.h>

#include "app/MainView.h"

class wxButton;
class wxChoice;

class wxListBox;
class wxStaticText;
class wxTextCtrl;

namespace app {
class CQLUI;
}

namespace ui {

class AutomationPrompter;

class MainWindow : public wxDialog, public app::MainView {
 public:
  MainWindow(app::CQLUI& controller, AutomationPrompter* automation);
  ~MainWindow() override;

  // MainView.
  bool IsTopLevelEnabled() const override;
  void BringToFront() override;
  void ShowStatusText(const std::string& text) override;
  void SetQueuedButtonEnabled(bool enabled) override;

 private:
  void CreateControls();
  void OnClose(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnTimer(wxTimerEvent& event);

  app::CQLUI& controller_;
  AutomationPrompter* automation_;
  wxFileCtrl* pcBrowser_ = nullptr;
  wxTextCtrl* deviceFolder_ = nullptr;
  wxListBox* deviceList_ = nullptr;
  wxChoice* favourites_ = nullptr;
  wxTextCtrl* preview_ = nullptr;
  wxButton* queued_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxTimer timer_;
};

// The PC browser's filter list, as wx wildcards ("description|patterns|...").
wxString BrowserWildcards();

}  // namespace ui
