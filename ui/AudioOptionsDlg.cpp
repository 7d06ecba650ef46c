/*
 * Runs a modal form over the caller's audio option values and changes them only when OK is
 * accepted. The constructor fills the controls from the texts that send::OpeningTexts makes of the
 * values, and the two check boxes then decide which edits are enabled. On OK the raw texts go to
 * send::AcceptAudioOptions, which either yields new values and lets the dialog close, or names a
 * refused field, so that a message is shown and the dialog stays open with the focus near that
 * field.
 */
#include "ui/AudioOptionsDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "resources/ids.h"
#include "ui/Focus.h"
#include "ui/Labels.h"
#include "ui/WxPrompter.h"

namespace ui {
namespace {

class CAudioOptionsDlg : public wxDialog {
 public:
  CAudioOptionsDlg(wxWindow* parent, send::AudioOptionValues& values);
  bool Run();

 private:
  // A labelled edit in a row of the group; digits-only edits refuse other keys.
  wxTextCtrl* AddEdit(wxWindow* box, wxSizer* group, const wxString& label, int id, bool digitsOnly,
                      wxStaticText*& labelOut);
  void ShowEnabling();
  void OnOk();

  // Refers to the caller's own object, which must outlive the dialog. It is read as the dialog is
  // built and written only by OnOk, after the check has passed.
  send::AudioOptionValues& values_;
  WxPrompter prompter_;
  wxCheckBox* compressTime_ = nullptr;
  wxStaticText* speedLabel_ = nullptr;
  wxTextCtrl* speed_ = nullptr;
  wxCheckBox* compressPauses_ = nullptr;
  wxStaticText* percentLabel_ = nullptr;
  wxTextCtrl* percent_ = nullptr;
  wxStaticText* minPauseLabel_ = nullptr;
  wxTextCtrl* minPause_ = nullptr;
};

CAudioOptionsDlg::CAudioOptionsDlg(wxWindow* parent, send::AudioOptionValues& values)
    : wxDialog(parent, res::IDD_AUDIO_OPTIONS, "Advanced Audio Options"), values_(values) {
  auto* column = new wxBoxSizer(wxVERTICAL);

  auto* timeGroup = new wxStaticBoxSizer(new GroupBox(this, "Time Compression"), wxVERTICAL);
  // The controls of a group are children of its static box, not of the dialog, so AddEdit takes
  // the box as parent and the sizer separately.
  wxWindow* timeBox = timeGroup->GetStaticBox();
  compressTime_ = new wxCheckBox(timeBox, res::IDC_COMPRESS_TIME, "Compress &time");
  NameForScreenReader(compressTime_, compressTime_->GetLabel());
  timeGroup->Add(compressTime_, 0, wxALL, 4);
  // The label gets a key of its own, so the speed is reached like the other edits.
  speed_ = AddEdit(timeBox, timeGroup, "&Speed (1.1 - 3.0):", res::IDC_TIME_SCALE, false, speedLabel_);
  column->Add(timeGroup, 0, wxEXPAND | wxALL, 6);

  auto* pauseGroup = new wxStaticBoxSizer(new GroupBox(this, "Pause Compression"), wxVERTICAL);
  wxWindow* pauseBox = pauseGroup->GetStaticBox();
  compressPauses_ = new wxCheckBox(pauseBox, res::IDC_COMPRESS_PAUSES, "Compress &pauses");
  NameForScreenReader(compressPauses_, compressPauses_->GetLabel());
  pauseGroup->Add(compressPauses_, 0, wxALL, 4);
  percent_ = AddEdit(pauseBox, pauseGroup, "&Compress by (1 - 100 percent):", res::IDC_PAUSE_PERCENT, true,
                     percentLabel_);
  minPause_ = AddEdit(pauseBox, pauseGroup, "&Ignore pauses less than (MS):", res::IDC_MIN_PAUSE, true,
                      minPauseLabel_);
  column->Add(pauseGroup, 0, wxEXPAND | wxALL, 6);

  column->Add(OkCancelButtons(this), 0, wxALIGN_RIGHT | wxALL, 6);
  SetSizerAndFit(column);
  SetEscapeId(wxID_CANCEL);

  send::AudioOptionTexts texts = send::OpeningTexts(values_);
  compressTime_->SetValue(texts.compressTime);
  speed_->ChangeValue(wxString::FromUTF8(texts.speed));
  compressPauses_->SetValue(texts.compressPauses);
  percent_->ChangeValue(wxString::FromUTF8(texts.percent));
  minPause_->ChangeValue(wxString::FromUTF8(texts.minPause));
  // SetValue sends no check box event, so the first enabling has to be asked for here.
  ShowEnabling();

  compressTime_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ShowEnabling(); });
  compressPauses_->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ShowEnabling(); });
  // The handler does not skip the event, so the default closing of wxDialog stays out of the way
  // and a refused value keeps the dialog open.
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
  prompter_.SetMainWindow(this);
}

// Hands the label back through labelOut because ShowEnabling greys it together with its edit. The
// speed edit is not limited to digits, since a value such as 1.5 needs its point. The filter stops
// keys, not values: 500 can be typed as a percentage, so the range is left to the check in OnOk.
wxTextCtrl* CAudioOptionsDlg::AddEdit(wxWindow* box, wxSizer* group, const wxString& label, int id, bool digitsOnly,
                                      wxStaticText*& labelOut) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  labelOut = MakeLabel(box, label);
  row->Add(labelOut, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  auto* edit = new wxTextCtrl(box, id, wxString(), wxDefaultPosition, wxSize(70, -1), 0,
                              digitsOnly ? wxTextValidator(wxFILTER_DIGITS) : wxDefaultValidator);
  NameForScreenReader(edit, label);
  row->Add(edit, 0);
  group->Add(row, 0, wxEXPAND | wxALL, 4);
  return edit;
}

void CAudioOptionsDlg::ShowEnabling() {
  // Only the two flags are filled in; the texts keep their defaults, as this runs for the check
  // boxes and not for what is typed.
  send::AudioOptionTexts state;
  state.compressTime = compressTime_->GetValue();
  state.compressPauses = compressPauses_->GetValue();
  // Labels follow their edits.
  speedLabel_->Enable(send::SpeedEnabled(state));
  speed_->Enable(send::SpeedEnabled(state));
  for (wxWindow* w : {static_cast<wxWindow*>(percentLabel_), static_cast<wxWindow*>(percent_),
                      static_cast<wxWindow*>(minPauseLabel_), static_cast<wxWindow*>(minPause_)})
    w->Enable(send::PauseEditsEnabled(state));
}

bool CAudioOptionsDlg::Run() {
  MarkAsDialog(this);
  CentreOnParent();
  GiveFocus(compressTime_);
  // Escape and Cancel end with wxID_CANCEL, so wxID_OK comes only from OnOk after an accepted
  // check.
  return ShowModal() == wxID_OK;
}

void CAudioOptionsDlg::OnOk() {
  send::AudioOptionTexts texts;
  texts.compressTime = compressTime_->GetValue();
  texts.speed = speed_->GetValue().utf8_string();
  texts.compressPauses = compressPauses_->GetValue();
  texts.percent = percent_->GetValue().utf8_string();
  texts.minPause = minPause_->GetValue().utf8_string();
  // The check works on a copy, so whatever it writes before refusing a field never reaches the
  // caller's values.
  send::AudioOptionValues accepted = values_;
  send::AudioOptionCheck check = send::AcceptAudioOptions(texts, accepted);
  if (check.field == send::AudioOptionField::None) {
    values_ = accepted;
    EndModal(wxID_OK);
    return;
  }
  // Everything that is neither Speed nor Percent falls through to the shortest pause, so a field
  // added to the enum needs a branch of its own here.
  wxTextCtrl* field = check.field == send::AudioOptionField::Speed     ? speed_
                      : check.field == send::AudioOptionField::Percent ? percent_
                                                                       : minPause_;
  prompter_.Show(check.message, core::PromptOptions().Icon(core::PromptIcon::Warning));
  // A refused value in a disabled edit is reached through the box that enables it.
  if (field->IsEnabled()) {
    GiveFocus(field);
    field->SelectAll();
  } else {
    // With "Compress pauses" cleared and a refused percentage, for example, percent_ may be
    // disabled and cannot take the focus, so compressPauses_ gets it.
    GiveFocus(field == speed_ ? compressTime_ : compressPauses_);
  }
}

}  // namespace

bool ShowAudioOptionsDialog(wxWindow* parent, send::AudioOptionValues& values) {
  FocusReturn focusBack(parent);
  CAudioOptionsDlg dialog(parent, values);
  bool accepted = dialog.Run();
  // The modal loop has ended by now, but the dialog object lives until the function returns.
  focusBack.Restore();
  return accepted;
}

}  // namespace ui
