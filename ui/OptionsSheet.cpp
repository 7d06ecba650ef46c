/*
 * Builds the tabbed options dialog and runs it, the about box and the library information as modal
 * windows. Check boxes and edits hold references into the page models and write each change there
 * at once, while the sections page's flag is read back only in Confirm. Nothing here restores old
 * values on Cancel, so the caller learns from RunOptionsSheet's result whether OK ended the sheet.
 * The temporary folder guards the Advanced page: both a tab change and Confirm ask the model about
 * it, and a refusal brings the user back to that edit.
 */
#include "ui/OptionsSheet.h"

#include <gtk/gtk.h>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

#include "core/ProgramUtilities.h"
#include "ui/AboutDlg.h"
#include "ui/AudioOptionsDlg.h"
#include "ui/Focus.h"
#include "ui/Labels.h"
#include "ui/SectionsPage.h"
#include "ui/SpeechSettingsDlg.h"

namespace ui {
namespace {

// Converts model text for wx. Text that is not valid UTF-8 comes out empty.
wxString U(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// A check box that keeps a model's flag in step; `changed` runs after.
wxCheckBox* Check(wxWindow* page, int id, const char* label, bool& value, std::function<void()> changed = {}) {
  auto* box = new wxCheckBox(page, id, label);
  box->SetValue(value);
  // The handler holds a reference to the flag, so the model has to live as long as the box. The
  // flag is written before `changed` runs, so the callback already sees the new state.
  box->Bind(wxEVT_CHECKBOX, [box, &value, changed](wxCommandEvent&) {
    value = box->GetValue();
    if (changed) changed();
  });
  return box;
}

// A labelled edit that keeps a model's text in step, at most `limit` characters.
wxTextCtrl* Edit(wxWindow* page, wxSizer* sizer, int id, const char* label, std::string& value, size_t limit) {
  wxStaticText* caption = MakeLabel(page, label);
  // Only the caption is added to the sizer here; the caller adds the returned edit with its own
  // flags.
  sizer->Add(caption, 0, wxLEFT | wxRIGHT | wxTOP, 6);
  auto* edit = new wxTextCtrl(page, id, U(value), wxDefaultPosition, wxSize(320, -1));
  edit->SetMaxLength(static_cast<unsigned long>(limit));
  NameForScreenReader(edit, caption->GetLabel());
  // wxEVT_TEXT also comes from SetValue, not just from typing, so text set by the program reaches
  // the model the same way.
  edit->Bind(wxEVT_TEXT, [edit, &value](wxCommandEvent&) { value = edit->GetValue().utf8_string(); });
  return edit;
}

// GTK gives the stock OK and Cancel the letters O and C, which the pages'
// "Use s&ounds" and "Synchronize notes when &connecting" use: Alt+O would
// then only move between the two instead of ticking the box. The sheet's
// buttons go without letters; Enter and Escape are their keys.
void WithoutMnemonic(wxWindow* button, const char* label) {
  if (!button) return;
  GtkButton* gtk = GTK_BUTTON(button->GetHandle());
  // The stock call is deprecated in GTK 3, so its warning is silenced for this one line. Stock
  // mode goes off before the label is set; otherwise GTK would take the label for a stock id.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_button_set_use_stock(gtk, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_button_set_use_underline(gtk, FALSE);
  gtk_button_set_label(gtk, label);
}

// The action is copied into the handler, so a temporary lambda may be passed. The event isn't
// skipped: the click ends here.
void Run(wxButton* button, std::function<void()> action) {
  button->Bind(wxEVT_BUTTON, [action](wxCommandEvent&) { action(); });
}

}  // namespace

CSettingsGeneralPg::CSettingsGeneralPg(wxBookCtrlBase* book, app::GeneralPageModel& model,
                                       app::OptionsActions& actions)
    : wxPanel(book, app::kGeneralPageId), model_(model), actions_(actions) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  first_ = Check(this, app::IDC_LINE_ORIENTED, "Send text as &line oriented", model_.lineOriented);
  column->Add(first_, 0, wxALL, 4);
  // ShowRules runs on each click of this box, after the flag has reached the model, so the buttons
  // follow the new value.
  column->Add(Check(this, app::IDC_NOT_SPOKEN_WORD, "Send audio files as &music", model_.notSpokenWord,
                    [this] { ShowRules(); }),
              0, wxALL, 4);
  column->Add(Check(this, app::IDC_FILE_NAME_AS_TITLE, "Send file &name as title", model_.fileNameAsTitle), 0,
              wxALL, 4);
  column->Add(Check(this, app::IDC_PROMPT_ON_DELETE, "Prompt when &deleting from the Quillet", model_.promptOnDelete),
              0, wxALL, 4);
  column->Add(Check(this, app::IDC_USE_SOUNDS, "Use s&ounds", model_.sounds), 0, wxALL, 4);
  audioOptions_ = new wxButton(this, app::IDC_AUDIO_OPTIONS, "&Audio Options...");
  column->Add(audioOptions_, 0, wxALL, 4);

  auto* notes = new wxStaticBoxSizer(new GroupBox(this, "Note synchronization"), wxVERTICAL);
  // The group's controls are children of the static box, not of the page, as wx expects for a
  // static box sizer.
  wxWindow* box = notes->GetStaticBox();
  notes->Add(Check(box, app::IDC_SYNC_NOTES, "Send/retrieve notes as s&ynchronized", model_.syncNotes), 0, wxALL, 4);
  notes->Add(Check(box, app::IDC_SYNC_ON_CONNECT, "Synchronize notes when &connecting", model_.syncOnConnect), 0,
             wxALL, 4);
  synchronizeNow_ = new wxButton(box, app::IDC_SYNCHRONIZE_NOW, "&Synchronize Now");
  notes->Add(synchronizeNow_, 0, wxALL, 4);
  column->Add(notes, 0, wxEXPAND | wxALL, 4);

  auto* speech = new wxButton(this, app::IDC_SPEECH_OPTIONS, "Syn&thesized Speech Options...");
  column->Add(speech, 0, wxALL, 4);
  SetSizerAndFit(column);

  Run(audioOptions_, [this] { OnAudioOptions(); });
  Run(synchronizeNow_, [this] { actions_.SynchronizeNow(); });
  Run(speech, [this] { OnSpeechOptions(); });
  // Comes last because ShowRules uses both buttons, which must exist by then.
  ShowRules();
}

void CSettingsGeneralPg::FocusFirstControl() { first_->SetFocus(); }

void CSettingsGeneralPg::ShowRules() {
  audioOptions_->Enable(model_.AudioOptionsEnabled());
  synchronizeNow_->Enable(model_.SynchronizeNowEnabled());
}

void CSettingsGeneralPg::OnAudioOptions() {
  FocusReturn back(this);
  // The values stay in the page until the sheet closes with OK.
  ShowAudioOptionsDialog(this, model_.audio);
  back.Restore();
}

void CSettingsGeneralPg::OnSpeechOptions() {
  // There may be no speech engine. The null check has to come before the dialog, which takes the
  // engine by reference.
  app::SpeechSettingsEngine* speech = actions_.Speech();
  if (!speech) {
    core::ProgramUtilities::ShowMessageBox(actions_.Messages(), "The speech synthesizer TNE is not available.");
    return;
  }
  FocusReturn back(this);
  CSpeechSettingsDlg dlg(this, *speech, actions_.Messages());
  dlg.ShowModal();
  back.Restore();
}

CSettingsAdvancedPg::CSettingsAdvancedPg(wxBookCtrlBase* book, app::AdvancedPageModel& model,
                                         app::OptionsActions& actions)
    : wxPanel(book, app::kAdvancedPageId), model_(model), actions_(actions) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  first_ = Check(this, app::IDC_AUTO_PREVIEW, "Allow &Auto Preview", model_.autoPreview);
  column->Add(first_, 0, wxALL, 4);
  column->Add(Check(this, app::IDC_WARN_QUEUEING, "&Warn when queueing files", model_.warnWhenQueueing), 0, wxALL, 4);
  column->Add(Check(this, app::IDC_UPDATE_AT_STARTUP, "&Check for updates at startup", model_.updateAtStartup), 0,
              wxALL, 4);
  column->Add(Check(this, app::IDC_SEND_DTBS, "Send DT&Bs at startup", model_.poleForDTBs), 0, wxALL, 4);
  // The argument is evaluated before the outer Add runs, so Edit has already put the caption into
  // the column and the field lands below it.
  column->Add(Edit(this, column, app::IDC_DEFAULT_FOLDER, "&Default Quillet folder:", model_.defaultFolder,
                   app::kMaxDefaultFolderLength),
              0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

  auto* temp = new wxStaticBoxSizer(new GroupBox(this, "Program temporary folder"), wxVERTICAL);
  wxWindow* tempBox = temp->GetStaticBox();
  auto* tempRow = new wxBoxSizer(wxHORIZONTAL);
  auto* tempColumn = new wxBoxSizer(wxVERTICAL);
  tempPath_ = Edit(tempBox, tempColumn, app::IDC_TEMP_PATH, "&Path:", model_.tempPath, app::kMaxTempPathLength);
  tempColumn->Add(tempPath_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  tempRow->Add(tempColumn, 1, wxEXPAND);
  auto* byDefault = new wxButton(tempBox, app::IDC_TEMP_DEFAULT, "Default");
  // The edit's column takes the spare width. Aligned to the bottom, the button stands beside the
  // edit rather than beside its caption.
  tempRow->Add(byDefault, 0, wxALIGN_BOTTOM | wxALL, 6);
  temp->Add(tempRow, 0, wxEXPAND);
  column->Add(temp, 0, wxEXPAND | wxALL, 4);

  auto* web = new wxStaticBoxSizer(new GroupBox(this, "Web updates"), wxHORIZONTAL);
  wxWindow* webBox = web->GetStaticBox();
  auto* software = new wxButton(webBox, app::IDC_UPDATE_SOFTWARE, "&Software...");
  auto* firmware = new wxButton(webBox, app::IDC_UPDATE_FIRMWARE, "&Firmware...");
  web->Add(software, 0, wxALL, 4);
  web->Add(firmware, 0, wxALL, 4);
  column->Add(web, 0, wxEXPAND | wxALL, 4);
  auto* info = new wxButton(this, app::IDC_LIBRARY_INFO, "DLL &Info...");
  column->Add(info, 0, wxALL, 4);
  SetSizerAndFit(column);

  firmware->Enable(model_.FirmwareEnabled());
  // SetValue, unlike ChangeValue, raises wxEVT_TEXT, and that is how the default folder gets into
  // the model.
  Run(byDefault, [this] { tempPath_->SetValue(U(actions_.DefaultTempFolder())); });
  Run(software, [this] {
    // An update that started ends the program: the page's values are kept as with OK.
    if (!actions_.UpdateSoftware()) return;
    // Confirm makes the same checks as the OK button before it closes the sheet. The cast gives
    // null if the page sits in some other window, and then nothing is closed.
    if (auto* sheet = dynamic_cast<COptionsSheet*>(wxGetTopLevelParent(this))) sheet->Confirm();
  });
  Run(firmware, [this] { actions_.UpdateFirmware(); });
  Run(info, [this] { actions_.ShowLibraryInfo(); });
}

void CSettingsAdvancedPg::FocusFirstControl() { first_->SetFocus(); }

bool CSettingsAdvancedPg::CanLeave() {
  // An empty string means the page may be left; anything else is the message to show.
  std::string problem = model_.CheckBeforeLeaving();
  if (problem.empty()) return true;
  FocusReturn back(this);
  core::ProgramUtilities::ShowMessageBox(actions_.Messages(), problem);
  back.Restore();
  // Has to follow Restore, so that the focus ends on the path, selected and ready to be typed
  // over.
  tempPath_->SetFocus();
  tempPath_->SelectAll();
  return false;
}

COptionsSheet::COptionsSheet(wxWindow* parent, app::OptionsSheetModel& sheet, app::OptionsActions& actions)
    : sheet_(sheet) {
  Create(parent, wxID_ANY, "Options", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
  wxBookCtrlBase* book = GetBookCtrl();
  // The tabs are a list of the pages.
  general_ = new CSettingsGeneralPg(book, sheet_.general, actions);
  // This page gets a path instead of a model, so its flag is set by hand here and fetched again in
  // Confirm.
  sections_ = new CSections(book, actions.SectionsPath(), actions.Messages());
  sections_->SetUseMarkers(sheet_.useSections);
  advanced_ = new CSettingsAdvancedPg(book, sheet_.advanced, actions);
  book->AddPage(general_, "General", true);
  book->AddPage(sections_, "Sections");
  book->AddPage(advanced_, "Advanced");
  // Named only once the pages are in: the tabs' accessible then exists from
  // here on, and a screen reader never hears the first page chosen while the
  // sheet is built (it would take that tab as the user's place before it has
  // said the sheet's name). Only the tabs carry the name, not the pages' controls.
  book->SetName("Pages");
  if (AtkObject* tabs = gtk_widget_get_accessible(book->GetHandle())) atk_object_set_name(tabs, "Pages");
  CreateButtons(wxOK | wxCANCEL);
  // FindWindow can find the two buttons only after CreateButtons has made them.
  WithoutMnemonic(FindWindow(wxID_OK), "OK");
  WithoutMnemonic(FindWindow(wxID_CANCEL), "Cancel");
  LayoutDialog();
  MarkAsDialog(this);

  // Bound after the pages are added, so choosing the first page during construction doesn't run
  // these handlers.
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGING, &COptionsSheet::OnPageChanging, this);
  book->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, &COptionsSheet::OnPageChanged, this);
  Bind(wxEVT_CHAR_HOOK, &COptionsSheet::OnCharHook, this);
  // The event isn't skipped, so wx's own OK handling stays out and Confirm alone decides whether
  // the sheet closes.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Confirm(); }, wxID_OK);
  general_->FocusFirstControl();
}

bool COptionsSheet::Confirm() {
  // The check is needed only while Advanced is showing, since OnPageChanging makes it on the way
  // out. Any refusal returns before useSections is written and leaves the sheet open.
  if (GetBookCtrl()->GetCurrentPage() == advanced_ && !advanced_->CanLeave()) return false;
  if (!sections_->TransferDataFromWindow()) return false;
  sheet_.useSections = sections_->UseMarkers();
  // EndModal is valid only for a dialog run with ShowModal.
  if (IsModal()) EndModal(wxID_OK);
  return true;
}

void COptionsSheet::OnPageChanging(wxBookCtrlEvent& event) {
  event.Skip();
  // Book events travel up to parent windows, so one from a book inside a page could arrive here
  // and is ignored. A negative index means there was no old page.
  if (event.GetEventObject() != GetBookCtrl() || event.GetOldSelection() < 0) return;
  if (GetBookCtrl()->GetPage(static_cast<size_t>(event.GetOldSelection())) != advanced_) return;
  if (!sheet_.advanced.CheckBeforeLeaving().empty()) {
    event.Veto();
    // Tells OnPageChanged, should it run before the deferred call, that this switch was refused.
    refusedLeave_ = true;
    // Said once the book's own switching is over, never from inside it.
    CallAfter([this] {
      refusedLeave_ = false;
      advanced_->CanLeave();
    });
  }
}

void COptionsSheet::OnPageChanged(wxBookCtrlEvent& event) {
  event.Skip();
  if (event.GetEventObject() != GetBookCtrl() || event.GetSelection() < 0) return;
  if (refusedLeave_) {
    refusedLeave_ = false;
    // The toolkit may switch pages even after the veto: the page comes back.
    int advanced = GetBookCtrl()->FindPage(advanced_);
    // ChangeSelection sends no page events, so neither handler runs again. For example, with
    // Advanced at index 2 and a switch to General at 0, 0 differs from 2 and page 2 is selected
    // again.
    if (event.GetSelection() != advanced) GetBookCtrl()->ChangeSelection(static_cast<size_t>(advanced));
    return;
  }
  // After GTK has finished its own switch, which puts the focus on the tab.
  size_t page = static_cast<size_t>(event.GetSelection());
  // The index is captured by value because the event no longer exists when the deferred call runs.
  CallAfter([this, page] { FocusPage(page); });
}

void COptionsSheet::FocusPage(size_t page) {
  wxWindow* shown = GetBookCtrl()->GetPage(page);
  if (shown == general_) general_->FocusFirstControl();
  else if (shown == sections_) sections_->FocusFirstControl();
  else if (shown == advanced_) advanced_->FocusFirstControl();
}

void COptionsSheet::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_TAB && event.ControlDown() && !event.AltDown()) {
    // AdvanceSelection sends the usual page events, so the temporary folder check applies to
    // Ctrl+Tab too. It wraps round: forward from Advanced comes General, and Shift reverses the
    // direction. The key isn't skipped, so the focused control never gets it.
    GetBookCtrl()->AdvanceSelection(!event.ShiftDown());
    return;
  }
  // Other keys must go on, or typing, Enter and Escape would stop working in the sheet.
  event.Skip();
}

bool WxSettingsWindows::RunOptionsSheet(app::OptionsSheetModel& sheet, app::OptionsActions& actions) {
  FocusReturn back(parent_);
  COptionsSheet dlg(parent_, sheet, actions);
  // True only when the sheet ended with OK, which includes a Confirm after a software update has
  // started; Cancel and Escape give false.
  bool ok = dlg.ShowModal() == wxID_OK;
  back.Restore();
  return ok;
}

void WxSettingsWindows::ShowAbout(const std::vector<app::AboutLine>& lines) {
  FocusReturn back(parent_);
  CAboutDlg dlg(parent_, lines);
  dlg.ShowModal();
  back.Restore();
}

void WxSettingsWindows::ShowLibraryInfo(const std::string& text) {
  // Opened from the sheet: the sheet is the window on top.
  wxWindow* owner = wxGetActiveWindow() ? wxGetActiveWindow() : parent_;
  FocusReturn back(owner);
  CDllInfoDlg dlg(owner, text);
  dlg.ShowModal();
  back.Restore();
}

}  // namespace ui
