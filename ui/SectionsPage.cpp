/*
 * Lets the user edit the section markers, with model_ holding the state and ShowModel copying it
 * to the controls. The handlers change the model first and then refresh the page from it. The
 * constructor loads the model from the file at sectionsPath_, and TransferDataFromWindow saves it
 * there, so until then changes live only in memory. Typed text reaches the model at each change
 * and is committed when the edit loses the focus.
 */
#include "ui/SectionsPage.h"
#include "ui/Announce.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/Prompter.h"
#include "platform/ProfileFile.h"
#include "resources/ids.h"
#include "ui/Focus.h"
#include "ui/Labels.h"

namespace ui {

CSections::CSections(wxBookCtrlBase* book, std::string sectionsPath, core::Prompter& prompter)
    : wxPanel(book, res::IDD_SECTIONS), sectionsPath_(std::move(sectionsPath)), prompter_(prompter) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  useMarkers_ = new wxCheckBox(this, res::IDC_USE_SECTIONS, "Use &section markers");
  NameForScreenReader(useMarkers_, useMarkers_->GetLabel());
  column->Add(useMarkers_, 0, wxALL, 6);

  listLabel_ = MakeLabel(this, "&Markers:");
  column->Add(listLabel_, 0, wxLEFT | wxRIGHT, 6);
  list_ = new wxChoice(this, res::IDC_SECTION_LIST);
  NameForScreenReader(list_, listLabel_->GetLabel());
  column->Add(list_, 0, wxEXPAND | wxALL, 6);

  editLabel_ = MakeLabel(this, "&Type or paste marker:");
  column->Add(editLabel_, 0, wxLEFT | wxRIGHT, 6);
  auto* editRow = new wxBoxSizer(wxHORIZONTAL);
  edit_ = new wxTextCtrl(this, res::IDC_SECTION_EDIT);
  edit_->SetMaxLength(send::kMaxMarkerLength);
  NameForScreenReader(edit_, editLabel_->GetLabel());
  editRow->Add(edit_, 1, wxRIGHT, 6);
  count_ = new PlainText(this, res::IDC_SECTION_COUNT, "(0 characters)");
  editRow->Add(count_, 0, wxALIGN_CENTER_VERTICAL);
  column->Add(editRow, 0, wxEXPAND | wxALL, 6);

  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  insert_ = new wxButton(this, res::IDC_SECTION_INSERT, "&Insert New");
  moveUp_ = new wxButton(this, res::IDC_SECTION_UP, "Move &Up");
  moveDown_ = new wxButton(this, res::IDC_SECTION_DOWN, "Move &Down");
  remove_ = new wxButton(this, res::IDC_SECTION_REMOVE, "&Remove");
  for (wxButton* b : {insert_, moveUp_, moveDown_, remove_}) buttons->Add(b, 0, wxRIGHT, 6);
  column->Add(buttons, 0, wxALL, 6);

  // Where a marker went after a move or a removal: the button keeps the
  // focus, so the screen reader hears it from this status line.
  place_ = new PlainText(this, wxID_ANY, wxString());
  MarkAsStatusBar(place_);
  column->Add(place_, 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(column);

  useMarkers_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnUseMarkers(); });
  list_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
    model_.Select(list_->GetSelection());
    ShowModel();
  });
  // Only the count follows the typing. The rest of the page is refreshed when the edit is left.
  edit_->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
    model_.SetEditText(edit_->GetValue().utf8_string());
    count_->SetLabel(wxString::FromUTF8(model_.CharacterCountText()));
  });
  // Bound as a method and not as a lambda, because the destructor has to name the same handler to
  // unbind it.
  edit_->Bind(wxEVT_KILL_FOCUS, &CSections::OnEditLostFocus, this);
  insert_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnInsert(); });
  moveUp_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(true); });
  moveDown_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(false); });
  remove_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRemove(); });

  // The list is read once, as the page is made for the sheet.
  model_.Load(platform::ProfileFile(sectionsPath_));
  ShowModel();
}

CSections::~CSections() {
  // The edit may lose the focus while the page goes: the model is gone by then.
  edit_->Unbind(wxEVT_KILL_FOCUS, &CSections::OnEditLostFocus, this);
}

void CSections::FocusFirstControl() { useMarkers_->SetFocus(); }

bool CSections::UseMarkers() const { return model_.UseMarkers(); }

void CSections::SetUseMarkers(bool on) {
  model_.SetUseMarkers(on);
  ShowModel();
}

// Shows the model again without reading the file, so changes not yet saved are kept.
bool CSections::TransferDataToWindow() {
  ShowModel();
  return true;
}

// Returns false when the file could not be written, after telling the user. The page is refreshed
// before the message, so it already shows the state Save left behind.
bool CSections::TransferDataFromWindow() {
  platform::ProfileFile file(sectionsPath_);
  bool saved = model_.Save(file);
  ShowModel();
  if (!saved) {
    // Made before the message opens, while the focus is still where the user left it.
    FocusReturn focusBack(this);
    prompter_.Show("Error writing section marks.", core::PromptOptions());
    focusBack.Restore();
  }
  return saved;
}

// Brings the controls in line with the model, touching list and edit only where they differ, so it
// can run after any change.
void CSections::ShowModel() {
  // Read before the Enable calls below, since disabling the focused control can take the focus
  // from it.
  wxWindow* focused = wxWindow::FindFocus();

  wxArrayString items;
  for (const std::string& m : model_.Markers()) items.Add(wxString::FromUTF8(m));
  bool same = items.size() == list_->GetCount();
  for (size_t i = 0; same && i < items.size(); ++i) same = list_->GetString(i) == items[i];
  // Set drops the selection, so it runs only on a difference and the selection is put back after
  // it. If A, B became B, A, the sizes match but entry 0 differs, and the list is filled anew.
  if (!same) list_->Set(items);
  if (list_->GetSelection() != model_.Selection()) list_->SetSelection(model_.Selection());

  wxString text = wxString::FromUTF8(model_.EditText());
  // Text still being typed is left alone. ChangeValue sends no wxEVT_TEXT, where SetValue would
  // feed the text back into the model as if the user had typed it.
  if (!model_.EditModified() && edit_->GetValue() != text) edit_->ChangeValue(text);
  count_->SetLabel(wxString::FromUTF8(model_.CharacterCountText()));

  useMarkers_->SetValue(model_.UseMarkers());
  send::SectionControls c = model_.Controls();
  // Labels follow their controls.
  listLabel_->Enable(c.list);
  list_->Enable(c.list);
  editLabel_->Enable(c.edit);
  edit_->Enable(c.edit);
  count_->Enable(c.edit);
  insert_->Enable(c.insert);
  moveUp_->Enable(c.moveUp);
  moveDown_->Enable(c.moveDown);
  remove_->Enable(c.remove);

  // A button can turn itself off, as when a move leaves nowhere further to go, and the keyboard
  // user would be stranded on it. The focus then goes to the list, or to the next control when the
  // list is off too. IsDescendant also accepts the page itself, hence the separate test, and a
  // focus outside the page is not touched.
  if (focused && focused != this && IsDescendant(focused) && !focused->IsEnabled()) {
    if (c.list) GiveFocus(list_);
    else focused->Navigate();
  }
}

void CSections::OnUseMarkers() {
  model_.SetUseMarkers(useMarkers_->GetValue());
  ShowModel();
}

void CSections::OnEditLostFocus(wxFocusEvent& event) {
  event.Skip();
  // Committed before the refresh, so that ShowModel works from the finished text.
  model_.CommitEdit();
  ShowModel();
}

// When InsertNew refuses, nothing on the page changes. Otherwise ShowModel must run before
// SetFocus, because a disabled edit cannot take the focus.
void CSections::OnInsert() {
  if (model_.InsertNew()) {
    ShowModel();
    SayPlace();
    edit_->SetFocus();
  }
}

void CSections::OnRemove() {
  model_.Remove();
  ShowModel();
  SayPlace();
}

// Just one of the two moves is called. If it returns false, the page and the status line stay as
// they are.
void CSections::OnMove(bool up) {
  if (up ? model_.MoveUp() : model_.MoveDown()) {
    ShowModel();
    SayPlace();
  }
}

void CSections::SayPlace() {
  std::string place = model_.PlaceText();
  // An empty place text becomes "No markers", so the line still says something after the last
  // marker is removed.
  ShowStatusLine(place_, wxString::FromUTF8(place.empty() ? std::string("No markers") : place));
}

}  // namespace ui
