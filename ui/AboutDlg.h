#pragma once
// The About box (dialog 100) and the device library's information (dialog
// 142). Both show their lines in a read-only text that a screen reader reads
// line by line; the focus lands at its start, nothing selected.
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "app/AboutInfo.h"

class wxTextCtrl;

namespace ui {

class CAboutDlg : public wxDialog {
 public:
  CAboutDlg(wxWindow* parent, const std::vector<app::AboutLine>& lines);
  wxTextCtrl* Text() const { return text_; }

 private:
  wxTextCtrl* text_ = nullptr;
};

class CDllInfoDlg : public wxDialog {
 public:
  static constexpr int kDialogId = 142;
  static constexpr int kTextId = 1029;
  CDllInfoDlg(wxWindow* parent, const std::string& text);
  wxTextCtrl* Text() const { return text_; }

 private:
  wxTextCtrl* text_ = nullptr;
};

}  // namespace ui
