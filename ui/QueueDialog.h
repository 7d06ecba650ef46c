#pragma once
// The queue dialog (144): the files waiting for the Quillet, with Send Now,
// Send Audio, Browse, Delete and Close. It shows a QueueDialogModel; Delete
// in the list removes the selected entries through the model, every button
// but Close ends the dialog with its choice.
#include <wx/dialog.h>

#include "send/QueueDialogModel.h"

class wxButton;
class wxListBox;
class wxStaticText;

namespace ui {

class CQueueDlg : public wxDialog {
 public:
  CQueueDlg(wxWindow* parent, send::QueueDialogModel& model);
  send::QueueChoice Choice() const { return choice_; }

 private:
  void Fill(int caret);
  void RemoveSelected();
  void SetCaret(int line);
  void End(send::QueueChoice choice);

  send::QueueDialogModel& model_;
  wxListBox* list_ = nullptr;
  wxStaticText* note_ = nullptr;
  wxButton* sendNow_ = nullptr;
  send::QueueChoice choice_ = send::QueueChoice::Close;
};

}  // namespace ui
