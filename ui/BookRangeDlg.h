#pragma once
// The dialog "Select Audio Book Range" of a talking book: the From list of
// navigation points, the Through list of the points from there that fit on
// the card, a status line with the size of the range, OK and Cancel. The
// rules are books::BookRange's; this window shows them.
#include <string>

#include <wx/dialog.h>

#include "books/BookRange.h"

class wxButton;
class wxListBox;
class wxStaticText;

namespace ui {

class CBookRangeDlg : public wxDialog {
 public:
  CBookRangeDlg(wxWindow* owner, books::BookRange& range);

  // Checks the space (closing at once after its message when nothing fits),
  // then shows the dialog. wxID_OK when a range was taken, else wxID_CANCEL;
  // the range's results stay unset without one.
  int Run();

  // The device went away: the dialog closes as Cancel.
  void DeviceGone();
  // A medium left the drive whose root is `driveRoot`: the dialog closes as
  // Cancel when the book lay in that root.
  void MediumLeft(const std::string& driveRoot);

 private:
  void FillThrough();
  void ShowStatus();
  void OnOk();
  void Close(int answer);

  books::BookRange& range_;
  wxListBox* from_ = nullptr;
  wxListBox* through_ = nullptr;
  wxStaticText* status_ = nullptr;
  wxButton* ok_ = nullptr;
  bool filling_ = false;  // the lists change by the program, not by the user
};

}  // namespace ui
