#include "ui/MainWindow.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/filectrl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/CQLUI.h"
#include "app/ProgramUtilities.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "ui/AutomationPrompter.h"
#include "ui/Labels.h"

namespace ui {

wxString BrowserWildcards() {
  // Description and patterns, in the order the type list shows them. The
  // first description names fewer types than its patterns hold.
  static const char* const rows[][2] = {
      {"Quillet Files (*.txt;*.doc;*.docx;*.brl;*.brf;*.mp3;*.wav;*.opf)",
       "*.txt;*.doc;*.docx;*.rtf;*.brl;*.brf;*.mp3;*.mp2;*.mpg;*.wav;*.opf;ncc.html;*.htm;*.html;*.aa"},
      {"Text Files (*.txt)", "*.txt"},
      {"Microsoft Word Files (*.doc;*.docx)", "*.doc;*.docx"},
      {"Braille Files (*.brf;*.brl)", "*.brf;*.brl"},
      {"HTML files (*.htm;*.html)", "*.htm;*.html"},
      {"Rich Text Files (*.rtf)", "*.rtf"},
      {"Audio Files (*.mp3;*.mp2;*.mpg;*.wav)", "*.mp3;*.mp2;*.mpg;*.wav"},
      {"Digital Talking Books (*.opf)", "*.opf;ncc.html"},
      {"Audible Files (*.aa)", "*.aa"},
      {"All Files (*.*)", "*"},
  };
  wxString out;
  for (const auto& row : rows) {
    if (!out.empty()) out += "|";
    out += wxString(row[0]) + "|" + row[1];
  }
  return out;
}

MainWindow::MainWindow(app::CQLUI& controller, AutomationPrompter* automation)
    : wxDialog(nullptr, res::IDD_MAIN, wxString::FromUTF8(res::LoadString(res::IDS_WINDOW_TITLE).c_str()),
               wxDefaultPosition, wxDefaultSize,
               // No close box: the window is closed with its Close button.
               wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      controller_(controller),
      automation_(automation),
      timer_(this, 1) {
  CreateControls();
  SetEscapeId(wxID_NONE);  // Esc never closes the window
  Bind(wxEVT_BUTTON, &MainWindow::OnClose, this, res::IDC_CLOSE);
  Bind(wxEVT_BUTTON, &MainWindow::OnHelp, this, res::IDC_HELP);
  Bind(wxEVT_CHAR_HOOK, &MainWindow::OnCharHook, this);
  Bind(wxEVT_TIMER, &MainWindow::OnTimer, this, 1);
  timer_.Start(500);
  controller_.SetView(this);
}

MainWindow::~MainWindow() {
  timer_.Stop();
  controller_.SetView(nullptr);
}

void MainWindow::CreateControls() {
  auto* columns = new wxBoxSizer(wxHORIZONTAL);

  auto* left = new wxBoxSizer(wxVERTICAL);
  pcBrowser_ = new wxFileCtrl(this, wxID_ANY, wxString(), wxString(), BrowserWildcards(),
                              wxFC_OPEN | wxFC_MULTIPLE, wxDefaultPosition, wxSize(560, 360));
  pcBrowser_->SetName("PC files");
  left->Add(pcBrowser_, 1, wxEXPAND | wxALL, 6);
  auto* sendRow = new wxBoxSizer(wxHORIZONTAL);
  sendRow->Add(new wxButton(this, res::IDC_SEND, "&Send"), 0, wxRIGHT, 6);
  sendRow->Add(new wxButton(this, res::ID_SEND_AUDIO, "S&end Audio"));
  left->Add(sendRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

  auto* favRow = new wxBoxSizer(wxHORIZONTAL);
  wxStaticText* favLabel = MakeLabel(this, "Favo&rites:");
  favRow->Add(favLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  favourites_ = new wxChoice(this, res::IDC_FAVOURITES);
  NameForScreenReader(favourites_, favLabel->GetLabel());
  favRow->Add(favourites_, 1);
  left->Add(favRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);

  wxStaticText* previewLabel = MakeLabel(this, "&Preview:");
  left->Add(previewLabel, 0, wxLEFT | wxRIGHT, 6);
  preview_ = new wxTextCtrl(this, res::IDC_PREVIEW, wxString(), wxDefaultPosition, wxSize(-1, 90),
                            wxTE_MULTILINE | wxTE_READONLY);
  NameForScreenReader(preview_, previewLabel->GetLabel());
  left->Add(preview_, 0, wxEXPAND | wxALL, 6);
  columns->Add(left, 3, wxEXPAND);

  auto* right = new wxBoxSizer(wxVERTICAL);
  wxStaticText* folderLabel = MakeLabel(this, "Quillet Fol&der:");
  right->Add(folderLabel, 0, wxTOP | wxLEFT | wxRIGHT, 6);
  deviceFolder_ = new wxTextCtrl(this, res::IDC_DEVICE_FOLDER);
  NameForScreenReader(deviceFolder_, folderLabel->GetLabel());
  right->Add(deviceFolder_, 0, wxEXPAND | wxALL, 6);
  wxStaticText* filesLabel = MakeLabel(this, "&Files:");
  right->Add(filesLabel, 0, wxLEFT | wxRIGHT, 6);
  deviceList_ = new wxListBox(this, res::IDC_DEVICE_LIST, wxDefaultPosition, wxSize(240, 220), 0, nullptr,
                              wxLB_EXTENDED | wxLB_NEEDED_SB);
  NameForScreenReader(deviceList_, filesLabel->GetLabel());
  right->Add(deviceList_, 1, wxEXPAND | wxALL, 6);
  queued_ = new wxButton(this, res::IDC_QUEUED, "Q&ueued...");
  right->Add(queued_, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  right->Add(new wxButton(this, res::IDC_OPTIONS, "&Options..."), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  right->Add(new wxButton(this, res::IDC_HELP, "&Help..."), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  right->Add(new wxButton(this, res::IDC_ABOUT, "&About..."), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  right->Add(new wxButton(this, res::IDC_CLOSE, "Close"), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
  columns->Add(right, 1, wxEXPAND);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(columns, 1, wxEXPAND);
  status_ = new wxStaticText(this, res::IDC_STATUS, wxString());
  status_->SetName("Status");
  top->Add(status_, 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(top);
  CentreOnScreen();
}

bool MainWindow::IsTopLevelEnabled() const { return IsEnabled(); }

void MainWindow::BringToFront() {
  if (IsIconized()) Iconize(false);
  Show();
  Raise();
}

void MainWindow::ShowStatusText(const std::string& text) {
  status_->SetLabel(wxString::FromUTF8(text.c_str()));
  if (automation_) automation_->Log("status", text);
}

void MainWindow::SetQueuedButtonEnabled(bool enabled) {
  if (!enabled && FindFocus() == queued_) queued_->Navigate();
  queued_->Enable(enabled);
}

void MainWindow::OnClose(wxCommandEvent&) { EndModal(wxID_CANCEL); }

void MainWindow::OnHelp(wxCommandEvent&) {
  if (!app::ProgramUtilities::OpenWithShell(controller_.Utilities().GetProgramFolder() + "/ql_doc.htm")) {
    controller_.GetPrompter().Beep();
  }
}

void MainWindow::OnCharHook(wxKeyEvent& event) {
  if (event.GetKeyCode() == WXK_ESCAPE) return;  // Esc stops the preview, never closes
  event.Skip();
}

void MainWindow::OnTimer(wxTimerEvent&) { controller_.OnTimer(); }

}  // namespace ui
