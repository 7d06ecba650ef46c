#pragma once
// The note dialogs: the confirmation list before a synchronisation (155),
// the question about a note changed on both sides (152), and the choice of a
// PC folder for retrieved files. They show what notes/SyncDialogs builds and
// give back what the user chose.
#include <memory>
#include <string>
#include <vector>

#include <wx/dialog.h>

#include "notes/SyncDialogs.h"

class wxKeyEvent;
class wxListBox;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace core {
class Prompter;
}

namespace ui {

class WxPrompter;

class CSyncConfirmDlg : public wxDialog {
 public:
  CSyncConfirmDlg(wxWindow* parent, const std::vector<notes::ConfirmLine>& lines);
  // The entries of the lines still selected, in line order.
  std::vector<size_t> Chosen() const;

 private:
  void SelectAll(bool on);
  void PutCaretOnFirstLine();
  int Caret() const;
  void PutCaret(int line);
  void OnListKey(wxKeyEvent& event);

  std::vector<notes::ConfirmLine> lines_;
  wxListBox* list_ = nullptr;
};

class CSyncWarningDlg : public wxDialog {
 public:
  static constexpr int kSkip = 1081;
  CSyncWarningDlg(wxWindow* parent, const notes::ConflictQuestion& question);
  // The answer after ShowModal: OK gives the radio chosen.
  notes::ConflictChoice Choice(int modalResult) const;

 private:
  wxRadioButton* useDevice_ = nullptr;
  wxRadioButton* usePc_ = nullptr;
  wxRadioButton* stop_ = nullptr;
};

// "Select Folder" (154): a PC folder typed or chosen with the desktop's
// folder chooser. OK takes only an existing folder; otherwise "Invalid folder
// name." is shown (through `prompter`, by default a message box over the
// dialog) and the focus goes back to the folder box.
class CSelectFolderDlg : public wxDialog {
 public:
  static constexpr int kFolderText = 1083, kBrowse = 1084;
  CSelectFolderDlg(wxWindow* parent, const std::string& prompt, const std::string& folder,
                   core::Prompter* prompter = nullptr);
  ~CSelectFolderDlg() override;
  std::string Folder() const;

 private:
  void OnOk();
  void OnBrowse();

  std::string prompt_;
  std::unique_ptr<WxPrompter> ownPrompter_;
  core::Prompter* prompter_;
  wxTextCtrl* folder_ = nullptr;
};

// The note dialogs over a parent window, each bracketed by FocusReturn.
class WxNoteDialogs : public notes::NoteDialogs {
 public:
  explicit WxNoteDialogs(wxWindow* parent) : parent_(parent) {}
  bool ConfirmSynchronization(const std::vector<notes::ConfirmLine>& lines, std::vector<size_t>& chosen) override;
  notes::ConflictChoice AskConflict(const notes::ConflictQuestion& question) override;
  bool ChoosePcFolder(const std::string& prompt, std::string& folder) override;

 private:
  wxWindow* parent_;
};

}  // namespace ui
