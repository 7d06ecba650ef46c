#pragma once
// The notice after a firmware update that asks the user to unplug the
// Quillet: one text, no buttons. It closes by itself when the device goes
// away; Escape leaves it and Enter ends it so that it can be shown again.
#include <string>

#include <wx/dialog.h>

#include "app/DeviceDialogs.h"

class wxStaticText;

namespace ui {

class CDisconnectNoticeDlg : public wxDialog {
 public:
  CDisconnectNoticeDlg(wxWindow* owner, const std::string& caption, const std::string& text);

  // Shows the notice modally; how it ended.
  app::DisconnectNoticeEnd Run();
  // The device went away: the notice closes (at once when it is up, else as
  // soon as Run shows it).
  void DeviceGone();
  bool AcceptsFocus() const override { return false; }  // the text takes it

 private:
  void End(app::DisconnectNoticeEnd how);

  wxStaticText* text_ = nullptr;
  app::DisconnectNoticeEnd end_ = app::DisconnectNoticeEnd::Escape;
  bool gone_ = false;
};

}  // namespace ui
