/*
 * Asks the questions of a note synchronisation in three modal dialogs: which notes to handle, what
 * to do with a conflicting note, and which PC folder to use. WxNoteDialogs is the way in for the
 * notes code: its methods run one dialog each on the stack and read the result out before the
 * dialog is destroyed. The confirmation list drives GTK's tree view directly, because there the
 * caret and the selection must move separately. Its row numbers are also indexes into lines_, so
 * the rows must keep the order of the lines.
 */
#include "ui/SyncDialogs.h"

#include <gtk/gtk.h>

#include <algorithm>

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filefn.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "core/ProgramUtilities.h"
#include "resources/ids.h"
#include "ui/Focus.h"
#include "ui/Labels.h"
#include "ui/WxPrompter.h"

namespace ui {
namespace {

constexpr int kNoteList = 1090, kSelectAll = 1091, kSelectNone = 1092;
constexpr int kNoteName = 1078, kUseDevice = 1076, kUsePc = 1077, kStopSync = 1080;
constexpr int kConfirmDialog = 155, kWarningDialog = 152, kSelectFolderDialog = 154;

wxString U(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

}  // namespace

CSyncConfirmDlg::CSyncConfirmDlg(wxWindow* parent, const std::vector<notes::ConfirmLine>& lines)
    : wxDialog(parent, kConfirmDialog, "Synchronization Confirmation", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER),
      lines_(lines) {
  auto* top = new wxBoxSizer(wxVERTICAL);
  wxStaticText* label = MakeLabel(this, "No&tes to synchronize:");
  top->Add(label, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  // The lines come sorted; the list keeps their order, which is the order
  // the notes are handled in.
  list_ = new wxListBox(this, kNoteList, wxDefaultPosition, wxSize(560, 220), 0, nullptr, wxLB_MULTIPLE | wxLB_HSCROLL);
  for (const notes::ConfirmLine& line : lines_) list_->Append(U(line.text));
  NameForScreenReader(list_, label->GetLabel());
  TieLabelToList(list_);
  SayCaretLineOnFocus(list_);
  top->Add(list_, 1, wxEXPAND | wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* all = new wxButton(this, kSelectAll, "Select &All");
  auto* none = new wxButton(this, kSelectNone, "Select &None");
  row->Add(all, 0, wxRIGHT, 6);
  row->Add(none, 0, wxRIGHT, 6);
  row->AddStretchSpacer();
  row->Add(OkCancelButtons(this));
  top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  MarkAsDialog(this);
  all->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SelectAll(true); });
  none->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SelectAll(false); });
  list_->Bind(wxEVT_KEY_DOWN, &CSyncConfirmDlg::OnListKey, this);
  SelectAll(true);
  list_->SetFocus();
  // GTK forgets a caret set before the list is on screen: set it once shown.
  CallAfter([this] { PutCaretOnFirstLine(); });
}

// The caret on the first line, so a screen reader entering the list says it;
// GTK sets none by itself.
void CSyncConfirmDlg::PutCaretOnFirstLine() {
  if (list_->GetCount() > 0) PutCaret(0);
}

// Row of GTK's cursor, or -1 while the list has none. The caller owns the path GTK hands out, so
// it is freed once its first index is read; the list is flat, so that index is the row.
int CSyncConfirmDlg::Caret() const {
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(list_->m_treeview, &path, nullptr);
  if (path == nullptr) return -1;
  int line = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return line;
}

// Moves the caret and keeps the selection: GTK selects the caret's line alone
// when it sets the caret, so the selection is put back after.
void CSyncConfirmDlg::PutCaret(int line) {
  // The selection must be copied before the cursor moves, since setting the cursor replaces it.
  // With rows 0, 2 and 3 selected and the caret going to 1, GTK leaves only row 1 selected;
  // clearing that and selecting the kept rows again gives 0, 2 and 3.
  wxArrayInt kept;
  list_->GetSelections(kept);
  GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
  gtk_tree_view_set_cursor(list_->m_treeview, path, nullptr, FALSE);
  gtk_tree_view_scroll_to_cell(list_->m_treeview, path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(list_->m_treeview));
  for (int kept_line : kept) list_->SetSelection(kept_line);
}

// The list is a list of checks: the arrows move the caret without touching
// what is selected, Space selects or unselects the caret's line. GTK's own
// arrows would select the caret's line alone and drop every other note.
void CSyncConfirmDlg::OnListKey(wxKeyEvent& event) {
  const int count = static_cast<int>(list_->GetCount());
  // Keys with a modifier go on to the default handling. An empty list leaves here too, because the
  // clamp below needs an upper bound of at least 0.
  if (event.GetModifiers() != wxMOD_NONE || count == 0) {
    event.Skip();
    return;
  }
  const int caret = std::max(Caret(), 0);
  int page = 1;
  GtkTreePath *first = nullptr, *last = nullptr;
  if (gtk_tree_view_get_visible_range(list_->m_treeview, &first, &last)) {
    // A page is the distance between the first and last visible rows: with rows 4 to 13 visible it
    // is 9, and Page Down from 4 lands on 13. The lower bound of 1 keeps the page keys moving when
    // only one row is visible.
    page = std::max(1, gtk_tree_path_get_indices(last)[0] - gtk_tree_path_get_indices(first)[0]);
    gtk_tree_path_free(first);
    gtk_tree_path_free(last);
  }
  int to = -1;
  switch (event.GetKeyCode()) {
    case WXK_UP: to = caret - 1; break;
    case WXK_DOWN: to = caret + 1; break;
    case WXK_HOME: to = 0; break;
    case WXK_END: to = count - 1; break;
    case WXK_PAGEUP: to = caret - page; break;
    case WXK_PAGEDOWN: to = caret + page; break;
    case WXK_SPACE:
      if (list_->IsSelected(caret)) list_->Deselect(caret);
      else list_->SetSelection(caret);
      return;
    default:
      event.Skip();
      return;
  }
  PutCaret(std::clamp(to, 0, count - 1));
}

void CSyncConfirmDlg::SelectAll(bool on) {
  for (unsigned i = 0; i < list_->GetCount(); ++i) {
    if (on) list_->SetSelection(static_cast<int>(i));
    else list_->Deselect(static_cast<int>(i));
  }
}

std::vector<size_t> CSyncConfirmDlg::Chosen() const {
  std::vector<size_t> chosen;
  wxArrayInt selections;
  list_->GetSelections(selections);
  // Callers are promised line order, and the sort gives it whatever order wxListBox reports the
  // selections in.
  std::sort(selections.begin(), selections.end());
  for (int line : selections) {
    // What goes back is the entry number the line carries, not its row; the lines were sorted, so
    // the two can differ.
    if (line >= 0 && static_cast<size_t>(line) < lines_.size()) chosen.push_back(lines_[static_cast<size_t>(line)].entry);
  }
  return chosen;
}

CSyncWarningDlg::CSyncWarningDlg(wxWindow* parent, const notes::ConflictQuestion& question)
    : wxDialog(parent, kWarningDialog, "Note Synchronization Warning") {
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new PlainText(this, kNoteName, U(question.nameLine)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  top->Add(new PlainText(this, wxID_ANY, U(question.timesLine)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* text = new PlainText(this, wxID_ANY, notes::kConflictText);
  text->Wrap(360);
  top->Add(text, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* group = new wxStaticBoxSizer(new GroupBox(this, "Action"), wxVERTICAL);
  // wxRB_GROUP starts a radio group that the next two buttons join, so they must be created
  // directly after this one.
  useDevice_ = new wxRadioButton(group->GetStaticBox(), kUseDevice, "Use the file on the &Quillet", wxDefaultPosition,
                                 wxDefaultSize, wxRB_GROUP);
  usePc_ = new wxRadioButton(group->GetStaticBox(), kUsePc, "Use the file on the &PC");
  stop_ = new wxRadioButton(group->GetStaticBox(), kStopSync, "&Stop synchronizing this file");
  for (wxRadioButton* r : {useDevice_, usePc_, stop_}) group->Add(r, 0, wxALL, 4);
  useDevice_->SetValue(true);
  top->Add(group, 0, wxEXPAND | wxALL, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* ok = new wxButton(this, wxID_OK, "OK");
  ok->SetDefault();
  auto* skip = new wxButton(this, kSkip, "S&kip");
  row->Add(ok, 0, wxRIGHT, 6);
  row->Add(skip, 0, wxRIGHT, 6);
  row->Add(new wxButton(this, wxID_CANCEL, "Cancel"));
  top->Add(row, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
  SetSizerAndFit(top);
  MarkAsDialog(this);
  // The dialog is named by its title; what it asks is its description.
  if (AtkObject* atk = gtk_widget_get_accessible(GetHandle())) {
    std::string description = question.nameLine + ". " + question.timesLine;
    atk_object_set_description(atk, description.c_str());
  }
  // OK and Cancel need no handler, since wxDialog ends with their ids by itself; Skip has an id of
  // its own and must end the dialog here.
  skip->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(kSkip); });
  useDevice_->SetFocus();
}

// The radio buttons count only after OK. Any result other than Skip or OK, such as the Cancel
// button or Escape, becomes Cancel. UseDevice needs no test of its own: its button is selected at
// the start, so it holds when neither of the others is.
notes::ConflictChoice CSyncWarningDlg::Choice(int modalResult) const {
  if (modalResult == kSkip) return notes::ConflictChoice::Skip;
  if (modalResult != wxID_OK) return notes::ConflictChoice::Cancel;
  if (usePc_->GetValue()) return notes::ConflictChoice::UsePc;
  if (stop_->GetValue()) return notes::ConflictChoice::StopSynchronizing;
  return notes::ConflictChoice::UseDevice;
}

CSelectFolderDlg::CSelectFolderDlg(wxWindow* parent, const std::string& prompt, const std::string& folder,
                                   core::Prompter* prompter)
    : wxDialog(parent, kSelectFolderDialog, "Select Folder"), prompt_(prompt), prompter_(prompter) {
  // Without a prompter from the caller the dialog makes its own, with itself as the main window;
  // ownPrompter_ keeps it alive while prompter_ points to it.
  if (!prompter_) {
    ownPrompter_ = std::make_unique<WxPrompter>();
    ownPrompter_->SetMainWindow(this);
    prompter_ = ownPrompter_.get();
  }
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(new PlainText(this, wxID_ANY, U(prompt)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  wxStaticText* label = MakeLabel(this, "&Folder:");
  row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
  folder_ = new wxTextCtrl(this, kFolderText, U(folder), wxDefaultPosition, wxSize(360, -1));
  NameForScreenReader(folder_, label->GetLabel());
  row->Add(folder_, 1, wxRIGHT, 6);
  auto* browse = new wxButton(this, kBrowse, "&Browse...");
  row->Add(browse);
  top->Add(row, 0, wxEXPAND | wxALL, 10);
  top->Add(OkCancelButtons(this), 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  MarkAsDialog(this);
  if (AtkObject* atk = gtk_widget_get_accessible(GetHandle())) atk_object_set_description(atk, prompt.c_str());
  browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
  folder_->SetFocus();
  folder_->SelectAll();
}

// Defined here, where WxPrompter is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
CSelectFolderDlg::~CSelectFolderDlg() = default;

void CSelectFolderDlg::OnOk() {
  if (wxDirExists(folder_->GetValue())) {
    EndModal(wxID_OK);
    return;
  }
  FocusReturn back(this);
  core::ProgramUtilities::ShowMessageBox(*prompter_, "Invalid folder name.");
  back.Restore();
  // The focus goes back to the box to correct it.
  folder_->SetFocus();
  folder_->SelectAll();
}

void CSelectFolderDlg::OnBrowse() {
  FocusReturn back(this);
  // The desktop's folder chooser, titled with the prompt, starting in the
  // folder typed so far.
  wxDirDialog dlg(this, U(prompt_), folder_->GetValue(), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dlg.ShowModal() == wxID_OK) folder_->SetValue(dlg.GetPath());
  back.Restore();
}

std::string CSelectFolderDlg::Folder() const {
  // Trailing slashes are dropped, but the last remaining character stays, so that the root
  // survives: /home/notes// gives /home/notes, and / stays /.
  wxString folder = folder_->GetValue();
  while (folder.length() > 1 && folder.EndsWith("/")) folder.RemoveLast();
  return std::string(folder.utf8_str());
}

bool WxNoteDialogs::ConfirmSynchronization(const std::vector<notes::ConfirmLine>& lines, std::vector<size_t>& chosen) {
  FocusReturn back(parent_);
  CSyncConfirmDlg dlg(parent_, lines);
  bool ok = dlg.ShowModal() == wxID_OK;
  // The caller's vector is written only on OK. OK with nothing selected returns true with an empty
  // vector, which differs from Cancel.
  if (ok) chosen = dlg.Chosen();
  back.Restore();
  return ok;
}

notes::ConflictChoice WxNoteDialogs::AskConflict(const notes::ConflictQuestion& question) {
  FocusReturn back(parent_);
  CSyncWarningDlg dlg(parent_, question);
  // ShowModal finishes before Choice is entered, so the radio buttons are read in their final
  // state while the dialog object still exists.
  notes::ConflictChoice choice = dlg.Choice(dlg.ShowModal());
  back.Restore();
  return choice;
}

bool WxNoteDialogs::ChoosePcFolder(const std::string& prompt, std::string& folder) {
  FocusReturn back(parent_);
  CSelectFolderDlg dlg(parent_, prompt, folder);
  bool ok = dlg.ShowModal() == wxID_OK;
  // The string supplies the starting text and receives the result; after Cancel it is unchanged.
  if (ok) folder = dlg.Folder();
  back.Restore();
  return ok;
}

}  // namespace ui
