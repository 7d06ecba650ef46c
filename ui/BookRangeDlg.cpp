#include "ui/BookRangeDlg.h"
#include "ui/Announce.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include "resources/ids.h"
#include "ui/Focus.h"
#include "ui/Labels.h"

namespace ui {

namespace {

wxArrayString Items(const std::vector<std::string>& texts) {
  wxArrayString items;
  for (const std::string& text : texts) items.Add(wxString::FromUTF8(text));
  return items;
}

// Selects a line and puts the list's caret on it: a screen reader entering
// the list says the line under the caret, and GTK sets none by itself.
void SelectLine(wxListBox* list, int line) {
  list->SetSelection(line);
  GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
  gtk_tree_view_set_cursor(list->m_treeview, path, nullptr, FALSE);
  gtk_tree_view_scroll_to_cell(list->m_treeview, path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
}

}  // namespace

CBookRangeDlg::CBookRangeDlg(wxWindow* owner, books::BookRange& range)
    : wxDialog(owner, res::IDD_BOOK_RANGE, "Select Audio Book Range"), range_(range) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  wxStaticText* fromLabel = MakeLabel(this, "&From:");
  column->Add(fromLabel, 0, wxLEFT | wxRIGHT | wxTOP, 6);
  from_ = new wxListBox(this, res::IDC_RANGE_FROM, wxDefaultPosition, wxSize(560, 120));
  NameForScreenReader(from_, fromLabel->GetLabel());
  TieLabelToList(from_);
  SayCaretLineOnFocus(from_);
  column->Add(from_, 1, wxEXPAND | wxALL, 6);

  wxStaticText* throughLabel = MakeLabel(this, "&Through:");
  column->Add(throughLabel, 0, wxLEFT | wxRIGHT, 6);
  through_ = new wxListBox(this, res::IDC_RANGE_THROUGH, wxDefaultPosition, wxSize(560, 120));
  NameForScreenReader(through_, throughLabel->GetLabel());
  TieLabelToList(through_);
  SayCaretLineOnFocus(through_);
  column->Add(through_, 1, wxEXPAND | wxALL, 6);

  auto* bottom = new wxBoxSizer(wxHORIZONTAL);
  // The size of the range, or why there is none: spoken as the lists change.
  status_ = new PlainText(this, res::IDC_RANGE_STATUS, wxString());
  MarkAsStatusBar(status_);
  bottom->Add(status_, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  ok_ = new wxButton(this, wxID_OK, "OK");
  ok_->SetDefault();
  bottom->Add(ok_, 0, wxRIGHT, 6);
  bottom->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  column->Add(bottom, 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(column);
  SetEscapeId(wxID_CANCEL);

  from_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    if (!filling_) FillThrough();
  });
  through_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
    if (!filling_) ShowStatus();
  });
  ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
  // Entering the Through list puts its caret on the chosen line.
  through_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
    event.Skip();
    if (through_->GetSelection() == wxNOT_FOUND) return;
    filling_ = true;
    SelectLine(through_, through_->GetSelection());
    filling_ = false;
  });
  // The lists open nothing: Enter (or a double click) on them is OK.
  for (wxListBox* list : {from_, through_})
    list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
      if (ok_->IsEnabled()) OnOk();
    });
}

int CBookRangeDlg::Run() {
  if (!range_.CheckSpace()) return wxID_CANCEL;
  filling_ = true;
  from_->Set(Items(range_.FromLabels()));
  int first = range_.InitialFrom();
  if (first >= 0) SelectLine(from_, first);
  filling_ = false;
  FillThrough();
  MarkAsDialog(this);
  CentreOnParent();
  from_->SetFocus();
  // GTK forgets a caret set before the list is on screen: set it again then.
  CallAfter([this] {
    filling_ = true;
    if (from_->GetSelection() != wxNOT_FOUND) SelectLine(from_, from_->GetSelection());
    filling_ = false;
  });
  return ShowModal();
}

void CBookRangeDlg::FillThrough() {
  books::BookRange::ThroughList list = range_.ThroughFor(from_->GetSelection());
  filling_ = true;
  through_->Set(Items(list.labels));
  // The caret follows only in the focused list: a caret moving in the other
  // one would be spoken as if the focus had gone there.
  if (list.selected >= 0) {
    if (FindFocus() == through_) SelectLine(through_, list.selected);
    else through_->SetSelection(list.selected);
  }
  filling_ = false;
  ShowStatus();
}

void CBookRangeDlg::ShowStatus() {
  size_t f = 0, t = 0;
  bool hasRange = range_.ReadSelection(from_->GetSelection(), through_->GetSelection(), f, t);
  ShowStatusLine(status_, wxString::FromUTF8(range_.StatusText(from_->GetSelection(), through_->GetSelection())));
  // A disabled control cannot keep the focus: it goes back to the From list.
  wxWindow* focused = FindFocus();
  through_->Enable(hasRange);
  ok_->Enable(hasRange);
  if (!hasRange && (focused == through_ || focused == ok_)) from_->SetFocus();
}

void CBookRangeDlg::OnOk() {
  // Without a range the message has been shown; the dialog closes either way.
  bool taken = range_.Accept(from_->GetSelection(), through_->GetSelection());
  Close(taken ? wxID_OK : wxID_CANCEL);
}

void CBookRangeDlg::Close(int answer) {
  if (IsModal()) EndModal(answer);
}

void CBookRangeDlg::DeviceGone() { Close(wxID_CANCEL); }

void CBookRangeDlg::MediumLeft(const std::string& driveRoot) {
  if (range_.LiesInDriveRoot(driveRoot)) Close(wxID_CANCEL);
}

}  // namespace ui
