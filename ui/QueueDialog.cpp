/*
 * Builds the queue dialog from its model and turns what the user presses into a choice that ends
 * the dialog or a removal that leaves it open. Send Now, Send Audio, Browse and the Delete button
 * go through End, and the caller reads Choice() once ShowModal has returned. The Delete key in the
 * list goes through RemoveSelected to the model, and Fill then rebuilds the rows. Row numbers are
 * handed to the model as line numbers, so the rows must keep the order of the model's items.
 */
#include "ui/QueueDialog.h"
#include "ui/Announce.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <gtk/gtk.h>

#include "ui/Focus.h"
#include "ui/Labels.h"

namespace ui {
namespace {

constexpr int kDialogId = 144;
constexpr int kFolderLine = 1016, kSendNow = 1042, kSendAudio = 1098, kBrowse = 1044, kDeleteAll = 1045;
constexpr int kList = 1046, kNote = 1047;

wxString U(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace

CQueueDlg::CQueueDlg(wxWindow* parent, send::QueueDialogModel& model)
    : wxDialog(parent, kDialogId, send::QueueDialogModel::kCaption), model_(model) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new PlainText(this, wxID_ANY, send::QueueDialogModel::kIntro), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(new PlainText(this, kFolderLine, U(model.FolderLine())), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  wxStaticText* label = MakeLabel(this, "Queued &files:");
  top->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  list_ = new wxListBox(this, kList, wxDefaultPosition, wxSize(420, 180), 0, nullptr, wxLB_EXTENDED | wxLB_NEEDED_SB);
  NameForScreenReader(list_, "Queued files");
  SayCaretLineOnFocus(list_);
  top->Add(list_, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
  // What changed without a key of the list saying it: books that stay, removals.
  note_ = new PlainText(this, kNote, U(model.NoteLine()), wxDefaultPosition, wxSize(420, -1), wxST_NO_AUTORESIZE);
  note_->SetName("Queue status");
  MarkAsStatusBar(note_);
  top->Add(note_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  sendNow_ = new wxButton(this, kSendNow, "&Send Now");
  sendNow_->Enable(model.SendNowEnabled());
  auto* sendAudio = new wxButton(this, kSendAudio, "Send &Audio");
  sendAudio->Enable(model.SendAudioEnabled());
  row->Add(sendNow_, 0, wxRIGHT, 6);
  row->Add(sendAudio, 0, wxRIGHT, 6);
  row->Add(new wxButton(this, kBrowse, "&Browse..."), 0, wxRIGHT, 6);
  row->Add(new wxButton(this, kDeleteAll, "&Delete"), 0, wxRIGHT, 6);
  // No handler is bound for Close: wxDialog ends on wxID_CANCEL by itself, for Escape too, and
  // choice_ keeps its initial value Close.
  row->Add(new wxButton(this, wxID_CANCEL, "&Close"));
  top->Add(row, 0, wxALL, 10);
  SetSizerAndFit(top);
  MarkAsDialog(this);
  if (model.SendNowEnabled()) sendNow_->SetDefault();

  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(send::QueueChoice::SendNow); }, kSendNow);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(send::QueueChoice::SendAudio); }, kSendAudio);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(send::QueueChoice::Browse); }, kBrowse);
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { End(send::QueueChoice::DeleteAll); }, kDeleteAll);
  // The hook sees a key before the list does. Delete counts only without modifiers and with the
  // focus in the list, so on a button it removes nothing.
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
    const bool plain = !e.AltDown() && !e.ControlDown() && !e.ShiftDown();
    if (plain && e.GetKeyCode() == WXK_DELETE && IsWithin(FocusedWidget(this), list_)) {
      RemoveSelected();
      return;
    }
    // Without Skip the arrows, Tab, Space and Escape would stop here and never reach the controls.
    e.Skip();
  });
  Fill(0);
  // The user came for the list: the caret on the first entry, nothing chosen.
  // Once on screen again, so the screen reader hears the entry under the caret.
  list_->SetFocus();
  CallAfter([this] {
    list_->SetFocus();
    SetCaret(0);
  });
}

void CQueueDlg::End(send::QueueChoice choice) {
  choice_ = choice;
  EndModal(wxID_OK);
}

// Rebuilds the rows from the model, frozen so that they are not painted one by one. The caret
// comes last because Clear drops the row it was on.
void CQueueDlg::Fill(int caret) {
  list_->Freeze();
  list_->Clear();
  for (const send::QueuedItem& item : model_.Items()) list_->Append(U(item.shown));
  list_->Thaw();
  SetCaret(caret);
}

void CQueueDlg::SetCaret(int line) {
  if (line < 0 || line >= static_cast<int>(list_->GetCount())) return;
  GtkTreeView* view = list_->m_treeview;
  GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
  gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
  gtk_tree_view_scroll_to_cell(view, path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
  // Setting the cursor also selects its row in GTK. This must come after it, or the next Delete
  // would remove an entry the user never picked.
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
}

void CQueueDlg::RemoveSelected() {
  wxArrayInt selected;
  list_->GetSelections(selected);
  if (selected.empty()) {
    // The caret alone is no choice: only picked entries go, and the user hears how to pick one.
    wxBell();
    Announce("No entry is selected. Space selects the entry under the caret.");
    return;
  }
  std::vector<int> lines(selected.begin(), selected.end());
  std::vector<std::string> failed;
  // The argument is evaluated first, so the model has already dropped the entries when Fill reads
  // them. Its result is the row for the caret.
  Fill(model_.RemoveLines(lines, failed));
  std::string said;
  // With 3 picked and 1 failed this gives 2, and the text becomes "Removed 2 entries. Could not
  // remove" and the name. Only the first failure is named. `failed` must not be longer than
  // `lines`, as the unsigned difference would wrap.
  size_t removed = lines.size() - failed.size();
  if (removed > 0) said = "Removed " + std::to_string(removed) + (removed == 1 ? " entry." : " entries.");
  if (!failed.empty()) said += (said.empty() ? "" : " ") + std::string("Could not remove ") + failed.front() + ".";
  if (model_.Items().empty()) said += " The queue is empty.";
  note_->SetLabel(U(said));
  Announce(U(said));
  // An empty list has no row to hold the caret, so the focus goes to Close.
  if (model_.Items().empty()) FindWindow(wxID_CANCEL)->SetFocus();
}

}  // namespace ui
