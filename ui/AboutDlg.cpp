#include "ui/AboutDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "core/ProgramUtilities.h"
#include "ui/Labels.h"
#include "ui/ProgramIcon.h"

namespace ui {
namespace {

constexpr int kAboutTextId = 1005;

// A read-only text of several lines; each time it takes the focus the caret
// goes to its start with nothing selected, so the screen reader reads from
// the top and a key press does not act on a whole selection.
wxTextCtrl* ReadOnlyText(wxWindow* parent, int id, const std::string& text, const wxString& name, wxSize size) {
  auto* edit = new wxTextCtrl(parent, id, wxString::FromUTF8(text.c_str()), wxDefaultPosition, size,
                              wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
  NameForScreenReader(edit, name);
  edit->Bind(wxEVT_SET_FOCUS, [edit](wxFocusEvent& event) {
    event.Skip();
    edit->CallAfter([edit] {
      long from = 0, to = 0;
      edit->GetSelection(&from, &to);
      edit->SetSelection(from, from);
    });
  });
  edit->SetInsertionPoint(0);
  return edit;
}

}  // namespace

CAboutDlg::CAboutDlg(wxWindow* parent, const std::vector<app::AboutLine>& lines)
    : wxDialog(parent, app::kAboutDialogId, app::kAboutCaption) {
  std::string text;
  for (const app::AboutLine& line : lines) {
    if (!text.empty()) text += '\n';
    text += line.text;
  }
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  // The program's icon beside the versions; never focused, named for a
  // screen reader's review of the box.
  if (wxBitmapBundle icon = ProgramIcon(64, core::ProgramUtilities().GetProgramFolder()); icon.IsOk()) {
    auto* picture = new wxStaticBitmap(this, wxID_ANY, icon);
    NameForScreenReader(picture, "Quillet Transfer");
    row->Add(picture, 0, wxALIGN_TOP | wxLEFT | wxTOP, 10);
  }
  text_ = ReadOnlyText(this, kAboutTextId, text, "Versions", wxSize(520, 220));
  row->Add(text_, 1, wxEXPAND | wxALL, 10);
  top->Add(row, 1, wxEXPAND);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  top->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  SetEscapeId(wxID_OK);
  MarkAsDialog(this);
  text_->SetFocus();
}

CDllInfoDlg::CDllInfoDlg(wxWindow* parent, const std::string& text)
    : wxDialog(parent, kDialogId, app::kLibraryInfoCaption, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  text_ = ReadOnlyText(this, kTextId, text, app::kLibraryInfoCaption, wxSize(560, 360));
  top->Add(text_, 1, wxEXPAND | wxALL, 6);
  SetSizerAndFit(top);
  MarkAsDialog(this);
  // No buttons: Escape closes it.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
    if (event.GetKeyCode() == WXK_ESCAPE) EndModal(wxID_CANCEL);
    else event.Skip();
  });
  text_->SetFocus();
}

}  // namespace ui
