#pragma once
// The one way labels are made: the label is created immediately before its
// control, with the same parent and a "&" mnemonic, so GTK ties the two
// together for the screen reader. The label follows its control's state.
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/window.h>

class wxListBox;

namespace ui {

// A line of text that names no control: a status line, a line of facts, a
// question. wx ties every static text to the next control that takes the
// focus, and a screen reader then speaks that control by this text ("Modified:
// ..." for a check box "Locked", the status line for the next dialog); such a
// line stays untied, so it is read as text of its window.
class PlainText : public wxStaticText {
 public:
  using wxStaticText::wxStaticText;

 protected:
  bool GTKWidgetNeedsMnemonic() const override { return false; }
};

// A group box whose title names its group, never the control after it.
class GroupBox : public wxStaticBox {
 public:
  GroupBox(wxWindow* parent, const wxString& title) : wxStaticBox(parent, wxID_ANY, title) {}

 protected:
  bool GTKWidgetNeedsMnemonic() const override { return false; }
};

// Creates the label; call it right before creating the control.
inline wxStaticText* MakeLabel(wxWindow* parent, const wxString& text) {
  return new wxStaticText(parent, wxID_ANY, text);
}

// Names the control for assistive technology from its label's text (without
// the mnemonic), for controls whose focus lands on an inner widget.
void NameForScreenReader(wxWindow* control, const wxString& labelText);

// The label's mnemonic reaches a list box by its scrolled pane (wx ties it
// so when the dialog is shown); this sends the focus on to the list's view,
// or the pane would take it without a line to speak.
void TieLabelToList(wxListBox* list);

// Names a list box whose name changes (the folder it shows): only the view
// that takes the focus and its scroll pane, and only when the name changed,
// so a screen reader hears one change.
void RenameListForScreenReader(wxWindow* list, const wxString& name);

// A plain label that tells the program's state: screen readers take it as
// the window's status bar and can speak its changes.
void MarkAsStatusBar(wxWindow* label);

// A dialog of ours is announced as a dialog (GTK makes it a frame when wx
// sets the window's kind after its accessible exists), under its own title.
void MarkAsDialog(wxWindow* dialog);

// OK and Cancel, last in a dialog, OK the default and Escape as Cancel.
wxSizer* OkCancelButtons(wxWindow* dialog);

}  // namespace ui
