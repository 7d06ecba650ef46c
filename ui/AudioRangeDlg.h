#pragma once
// The dialog "Select Audio Book Range" of a protected audio book: the file's
// name, a start time and a length in steps of five minutes, a status line
// with the size on the card, OK and Cancel. The rules are
// books::AudioRange's; ChooseAudioRange decides whether it is shown.
#include <wx/dialog.h>

#include "books/AudioRange.h"

class wxButton;
class wxChoice;
class wxStaticText;

namespace ui {

class CAudioRangeDlg : public wxDialog {
 public:
  CAudioRangeDlg(wxWindow* owner, books::AudioRange& range);

  // Shows the dialog; true after OK, with the range's start and length set.
  bool Run();
  // The device went away: the dialog closes as Cancel.
  void DeviceGone();

 private:
  void FillLengths();
  void ShowStatus();

  books::AudioRange& range_;
  wxChoice* start_ = nullptr;
  wxChoice* length_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxButton* ok_ = nullptr;
};

}  // namespace ui
