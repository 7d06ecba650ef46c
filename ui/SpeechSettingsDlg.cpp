/*
 * Builds a modal dialog over a speech engine and passes one set of values through it. The
 * constructor reads the saved values and the installed voices and fills the controls from them;
 * Values turns the controls back into a value set. Test hands that set to the engine to be spoken
 * and OK hands it over to be written, and both show the engine's message when one comes back.
 * voices_ runs parallel to the rows of the list box, so a row number is also an index into it.
 */
#include "ui/SpeechSettingsDlg.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "core/ProgramUtilities.h"
#include "ui/Focus.h"
#include "ui/Labels.h"

namespace ui {

CSpeechSettingsDlg::CSpeechSettingsDlg(wxWindow* parent, app::SpeechSettingsEngine& engine, core::Prompter& prompter)
    : wxDialog(parent, wxID_ANY, app::kSpeechSettingsCaption), engine_(engine), prompter_(prompter) {
  app::SpeechSettingsValues values;
  // A read problem is kept until the end of the constructor, when the controls exist, so the
  // dialog is still built from whatever values holds.
  std::string problem = engine_.Read(values);
  voices_ = engine_.Voices();
  // A saved voice that is not installed stays choosable, so OK keeps it.
  if (app::FindVoice(voices_, values.voice) < 0) voices_.insert(voices_.begin(), {values.voice, values.voice});

  auto* top = new wxBoxSizer(wxVERTICAL);
  wxStaticText* voiceLabel = MakeLabel(this, "&Voice:");
  top->Add(voiceLabel, 0, wxLEFT | wxRIGHT | wxTOP, 10);
  voiceList_ = new wxListBox(this, kVoiceList, wxDefaultPosition, wxSize(360, 220));
  for (const app::SpeechVoice& voice : voices_) voiceList_->Append(wxString::FromUTF8(app::VoiceLabel(voice)));
  // After the insertion above this search finds the saved voice in any case, at row 0 when it had
  // to be added.
  voiceList_->SetSelection(app::FindVoice(voices_, values.voice));
  NameForScreenReader(voiceList_, voiceLabel->GetLabel());
  TieLabelToList(voiceList_);
  top->Add(voiceList_, 1, wxEXPAND | wxALL, 10);

  auto* grid = new wxFlexGridSizer(2, 6, 8);
  wxStaticText* rateLabel = MakeLabel(this, "&Rate (words per minute):");
  grid->Add(rateLabel, 0, wxALIGN_CENTER_VERTICAL);
  rate_ = new wxSpinCtrl(this, kRate, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, TNE_RATE_MIN,
                         TNE_RATE_MAX, values.rate);
  NameForScreenReader(rate_, rateLabel->GetLabel());
  grid->Add(rate_);
  wxStaticText* pitchLabel = MakeLabel(this, "&Pitch:");
  grid->Add(pitchLabel, 0, wxALIGN_CENTER_VERTICAL);
  pitch_ = new wxSpinCtrl(this, kPitch, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                          TNE_PITCH_MIN, TNE_PITCH_MAX, values.pitch);
  NameForScreenReader(pitch_, pitchLabel->GetLabel());
  grid->Add(pitch_);
  top->Add(grid, 0, wxLEFT | wxRIGHT, 10);

  auto* row = new wxBoxSizer(wxHORIZONTAL);
  auto* test = new wxButton(this, kTest, "&Test");
  row->Add(test);
  row->AddStretchSpacer();
  row->Add(OkCancelButtons(this));
  top->Add(row, 0, wxEXPAND | wxALL, 10);
  SetSizerAndFit(top);
  MarkAsDialog(this);

  test->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTest(); });
  Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); }, wxID_OK);
  voiceList_->SetFocus();
  if (!problem.empty()) core::ProgramUtilities::ShowMessageBox(prompter_, problem);
}

app::SpeechSettingsValues CSpeechSettingsDlg::Values() const {
  app::SpeechSettingsValues values;
  int voice = voiceList_->GetSelection();
  // With no row selected GetSelection gives -1, and voice stays as a new SpeechSettingsValues has
  // it.
  if (voice >= 0 && static_cast<size_t>(voice) < voices_.size()) values.voice = voices_[static_cast<size_t>(voice)].voice;
  values.rate = rate_->GetValue();
  values.pitch = pitch_->GetValue();
  return values;
}

void CSpeechSettingsDlg::OnTest() {
  wxBusyCursor busy;
  std::string problem = engine_.SpeakSample(Values());
  if (problem.empty()) return;
  FocusReturn back(this);
  core::ProgramUtilities::ShowMessageBox(prompter_, problem);
  back.Restore();
}

// This handler does not skip the event, so wxDialog's own OK handling does not close the dialog.
// It ends only when Write returns an empty string; otherwise it stays open with the user's values.
void CSpeechSettingsDlg::OnOk() {
  std::string problem = engine_.Write(Values());
  if (problem.empty()) {
    EndModal(wxID_OK);
    return;
  }
  FocusReturn back(this);
  core::ProgramUtilities::ShowMessageBox(prompter_, problem);
  back.Restore();
}

}  // namespace ui
