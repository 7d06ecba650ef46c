#pragma once
// The two small dialogs of the device list: a file's properties (dialog 134)
// and the name of a new device folder (dialog 135). Each only copies values
// in and out; the rules live in the main window's controller.
#include <string>

#include <wx/dialog.h>

#include "app/DeviceDialogs.h"

class wxCheckBox;
class wxTextCtrl;

namespace ui {

class CFilePropertiesDlg : public wxDialog {
 public:
  CFilePropertiesDlg(wxWindow* parent, const app::FileProperties& values);
  // The values after OK.
  app::FileProperties Values() const;

 private:
  app::FileProperties values_;
  wxCheckBox* locked_ = nullptr;
  wxCheckBox* synchronized_ = nullptr;
};

class CNewFolderDlg : public wxDialog {
 public:
  explicit CNewFolderDlg(wxWindow* parent);
  std::string Name() const;

 private:
  wxTextCtrl* name_ = nullptr;
};

}  // namespace ui
