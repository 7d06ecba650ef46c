/*
 * Lets the user pick a start and a length from two lists, with every rule asked of the
 * books::AudioRange that the caller passes in and must keep alive. A new start refills the lengths
 * and then refreshes the status line and the OK button; a new length refreshes only those two.
 * Positions, not texts, go back to the range, so the lists must keep the order of its entries.
 */
#include "ui/AudioRangeDlg.h"
#include "ui/Announce.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "resources/ids.h"
#include "ui/Focus.h"
#include "ui/Labels.h"

namespace ui {

CAudioRangeDlg::CAudioRangeDlg(wxWindow* owner, books::AudioRange& range)
    : wxDialog(owner, res::IDD_AUDIO_RANGE, "Select Audio Book Range"), range_(range) {
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(new PlainText(this, res::IDC_AUDIO_FILE, wxString::FromUTF8(range_.FileLine())), 0,
              wxALL, 6);

  auto* grid = new wxFlexGridSizer(2, 6, 6);
  wxStaticText* startLabel = MakeLabel(this, "&Start time:");
  grid->Add(startLabel, 0, wxALIGN_CENTER_VERTICAL);
  start_ = new wxChoice(this, res::IDC_AUDIO_START);
  NameForScreenReader(start_, startLabel->GetLabel());
  grid->Add(start_, 0, wxEXPAND);
  wxStaticText* lengthLabel = MakeLabel(this, "&Length:");
  grid->Add(lengthLabel, 0, wxALIGN_CENTER_VERTICAL);
  length_ = new wxChoice(this, res::IDC_AUDIO_LENGTH);
  NameForScreenReader(length_, lengthLabel->GetLabel());
  grid->Add(length_, 0, wxEXPAND);

  auto* buttons = new wxBoxSizer(wxVERTICAL);
  ok_ = new wxButton(this, wxID_OK, "OK");
  ok_->SetDefault();
  buttons->Add(ok_, 0, wxBOTTOM, 6);
  buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(grid, 1, wxRIGHT, 12);
  row->Add(buttons, 0);
  column->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

  // The size on the card of the chosen length, spoken as it changes.
  status_ = new PlainText(this, res::IDC_STATUS, wxString(), wxDefaultPosition, wxSize(320, -1));
  MarkAsStatusBar(status_);
  column->Add(status_, 0, wxEXPAND | wxALL, 6);
  // The lists and the status line are still empty when the dialog is fitted; the fixed width of
  // 320 keeps room for the status text.
  SetSizerAndFit(column);
  SetEscapeId(wxID_CANCEL);

  for (const books::AudioRange::Entry& entry : range_.Starts()) start_->Append(wxString::FromUTF8(entry.text));
  start_->SetSelection(range_.InitialStart());
  FillLengths();

  start_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { FillLengths(); });
  length_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ShowStatus(); });
  ok_->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    // When Accept returns false the dialog simply stays open, since the event is not skipped.
    if (range_.Accept(start_->GetSelection(), length_->GetSelection())) EndModal(wxID_OK);
  });
}

bool CAudioRangeDlg::Run() {
  MarkAsDialog(this);
  CentreOnParent();
  GiveFocus(start_);
  return ShowModal() == wxID_OK;
}

void CAudioRangeDlg::FillLengths() {
  length_->Clear();
  std::vector<books::AudioRange::Entry> lengths = range_.LengthsFor(start_->GetSelection());
  for (const books::AudioRange::Entry& entry : lengths) length_->Append(wxString::FromUTF8(entry.text));
  // The last entry is preselected whatever was chosen before: of three lengths, index 2. With
  // none, the selection stays wxNOT_FOUND, and ShowStatus passes that on to StatusText.
  if (!lengths.empty()) length_->SetSelection(static_cast<int>(lengths.size()) - 1);
  ShowStatus();
}

void CAudioRangeDlg::ShowStatus() {
  ShowStatusLine(status_, wxString::FromUTF8(range_.StatusText(start_->GetSelection(), length_->GetSelection())));
  // No whole step fits from this start: nothing to send.
  ok_->Enable(length_->GetCount() > 0);
}

void CAudioRangeDlg::DeviceGone() {
  // EndModal is valid only while the modal loop runs, so a call outside Run does nothing.
  if (IsModal()) EndModal(wxID_CANCEL);
}

}  // namespace ui
