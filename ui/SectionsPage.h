#pragma once
// The "Sections" page of the options sheet: the check box that switches
// section markers on, the list of markers with an edit for the selected one,
// and the buttons that insert, move and remove markers. The rules live in
// send::SectionMarkers; this page shows them. The sheet places the page in
// its book control, sets the check box from UseSections, and on OK calls
// TransferDataFromWindow and reads UseMarkers back.
#include <string>

#include <wx/panel.h>

#include "send/SectionMarkers.h"

class wxBookCtrlBase;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxFocusEvent;
class wxStaticText;
class wxTextCtrl;

namespace core {
class Prompter;
}

namespace ui {

class CSections : public wxPanel {
 public:
  // `sectionsPath`: "sections.ini" in the user data folder. Messages go
  // through the prompter.
  CSections(wxBookCtrlBase* book, std::string sectionsPath, core::Prompter& prompter);
  ~CSections() override;

  // The bound field: the check box "Use section markers".
  bool UseMarkers() const;
  void SetUseMarkers(bool on);

  // Reads the markers; the page does this itself when it is first shown.
  bool TransferDataToWindow() override;
  // OK: commits the edit and, while the box is checked, writes the list.
  // False after "Error writing section marks." was shown.
  bool TransferDataFromWindow() override;

  // The page's first control, the check box, takes the focus (when the
  // sheet shows the page).
  void FocusFirstControl();

  const send::SectionMarkers& Model() const { return model_; }

 private:
  // Shows the model: the list, the edit, the count, what is enabled. When
  // the focus sat on a control that is now disabled, it goes to the list,
  // or to the next control when the list is disabled too.
  void ShowModel();
  void OnUseMarkers();
  void OnEditLostFocus(wxFocusEvent& event);
  void OnInsert();
  void OnRemove();
  void OnMove(bool up);
  // The selected marker and its place, said on the page's status line.
  void SayPlace();

  std::string sectionsPath_;
  core::Prompter& prompter_;
  send::SectionMarkers model_;
  bool loaded_ = false;

  wxCheckBox* useMarkers_ = nullptr;
  wxStaticText* listLabel_ = nullptr;
  wxChoice* list_ = nullptr;
  wxStaticText* editLabel_ = nullptr;
  wxTextCtrl* edit_ = nullptr;
  wxStaticText* count_ = nullptr;
  wxButton* insert_ = nullptr;
  wxButton* moveUp_ = nullptr;
  wxButton* moveDown_ = nullptr;
  wxButton* remove_ = nullptr;
  wxStaticText* place_ = nullptr;
};

}  // namespace ui
