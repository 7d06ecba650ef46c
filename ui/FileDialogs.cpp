/*
 * Builds two dialogs whose answers the caller reads back: one shows a file's properties with two
 * flags to change, the other asks for a folder name. Neither acts on the input itself. Values and
 * Name read the live controls whichever button was pressed, so the caller must look at the
 * dialog's result first and call them before the dialog is destroyed.
 */
#include "ui/FileDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "resources/ids.h"
#include "ui/Labels.h"

namespace ui {
namespace {

constexpr int kTitleLine = 1009, kSizeLine = 1010, kCreatedLine = 1011, kModifiedLine = 1012;
constexpr int kLocked = 1014, kSynchronized = 1086, kFolderName = 1017;

wxString U(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace

CFilePropertiesDlg::CFilePropertiesDlg(wxWindow* parent, const app::FileProperties& values)
    : wxDialog(parent, res::IDD_FILE_PROPERTIES, values.caption.empty() ? wxString("File Properties") : U(values.caption)),
      values_(values) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  // The pointers refer to the caller's strings and are used only within this constructor.
  const std::pair<int, const std::string*> lines[] = {
      {kTitleLine, &values.title}, {kSizeLine, &values.size}, {kCreatedLine, &values.created},
      {kModifiedLine, &values.modified}};
  for (const auto& [id, text] : lines) {
    // Tabs line the values up in the original layout; a blank reads better here.
    wxString shown = U(*text);
    shown.Replace("\t", " ");
    // Replace returns how many pairs it changed, so the loop ends once no double blank is left:
    // four blanks become two, then one, then the count is 0.
    while (shown.Replace("  ", " ")) {}
    top->Add(new PlainText(this, id, shown), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  }
  auto* checks = new wxBoxSizer(wxHORIZONTAL);
  locked_ = new wxCheckBox(this, kLocked, "&Locked");
  locked_->SetValue(values.locked);
  checks->Add(locked_, 0, wxRIGHT, 20);
  synchronized_ = new wxCheckBox(this, kSynchronized, "&Synchronized");
  synchronized_->SetValue(values.synchronized);
  // A disabled box still shows its value, and Values returns it unchanged.
  synchronized_->Enable(values.synchronizedEnabled);
  checks->Add(synchronized_);
  top->Add(checks, 0, wxALL, 10);
  top->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  MarkAsDialog(this);
  // Each check box is named by its own text, never by the line above it.
  NameForScreenReader(locked_, locked_->GetLabel());
  NameForScreenReader(synchronized_, synchronized_->GetLabel());
  locked_->SetFocus();
}

app::FileProperties CFilePropertiesDlg::Values() const {
  // Starting from the stored copy carries the texts and the caption through; only the two flags
  // come from the controls.
  app::FileProperties v = values_;
  v.locked = locked_->GetValue();
  v.synchronized = synchronized_->GetValue();
  return v;
}

CNewFolderDlg::CNewFolderDlg(wxWindow* parent) : wxDialog(parent, res::IDD_NEW_FOLDER, "New Quillet Folder") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  wxStaticText* label = MakeLabel(this, "&Name:");
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  name_ = new wxTextCtrl(this, kFolderName, wxString(), wxDefaultPosition, wxSize(240, -1));
  // The limit counts characters, while Name returns UTF-8: 255 times "é" gives 510 bytes.
  name_->SetMaxLength(255);
  NameForScreenReader(name_, label->GetLabel());
  row->Add(name_, 1);
  top->Add(row, 0, wxEXPAND | wxALL, 10);
  top->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  MarkAsDialog(this);
  name_->SetFocus();
}

// The text comes back as typed, without trimming; an empty edit gives an empty string.
std::string CNewFolderDlg::Name() const { return std::string(name_->GetValue().utf8_str()); }

}  // namespace ui
