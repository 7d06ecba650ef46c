#include "ui/MainWindow.h"
#include "ui/Announce.h"

#include <algorithm>
#include <cctype>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include "app/CQLUI.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "app/AutomationPrompter.h"
#include "ui/DisconnectNoticeDlg.h"
#include "ui/FileChooserNames.h"
#include "ui/FileDialogs.h"
#include "ui/Focus.h"
#include "ui/KeyHook.h"
#include "ui/Labels.h"
#include "ui/QueueDialog.h"

namespace ui {
namespace {

// Names and patterns, in the order the type list shows them. Each label
// lists every pattern of its entry.
const char* const kFilterRows[][2] = {
    {"Quillet Files",
     "*.txt;*.doc;*.docx;*.odt;*.fodt;*.rtf;*.htm;*.html;*.epub;*.pdf;*.md;*.markdown;*.brf;*.brl;*.mp3;*.mp2;*.mpg;"
     "*.wav;*.aa;*.opf;ncc.html"},
    {"Text Files", "*.txt"},
    {"Microsoft Word Files", "*.doc;*.docx"},
    {"OpenDocument Text Files", "*.odt;*.fodt"},
    {"EPUB Books", "*.epub"},
    {"PDF Files", "*.pdf"},
    {"Markdown Files", "*.md;*.markdown"},
    {"Braille Files", "*.brf;*.brl"},
    {"HTML files", "*.htm;*.html"},
    {"Rich Text Files", "*.rtf"},
    {"Audio Files", "*.mp3;*.mp2;*.mpg;*.wav"},
    {"Digital Talking Books", "*.opf;ncc.html"},
    {"Audible Files", "*.aa"},
    {"All Files", "*.*"},
};

// A pattern as the file chooser takes it: letters match either case
// ("*.[dD][oO][cC]"), since names on discs and from other systems come in
// capitals; "*.*" is every file, names without a dot too.
std::string ChooserPattern(const std::string& pattern) {
  if (pattern == "*.*") return "*";
  std::string out;
  for (char c : pattern) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

wxString U(const std::string& s) { return wxString::FromUTF8(s.c_str()); }
std::string S(const wxString& s) { return std::string(s.utf8_str()); }

// The context menu of the device list.
struct MenuItem {
  int id;
  const char* text;  // null: a separator
};
const MenuItem kDeviceMenu[] = {
    {res::ID_DELETE, "&Delete"},     {0, nullptr},
    {res::ID_NEW_FOLDER, "&New Folder"}, {0, nullptr},
    {res::ID_PROPERTIES, "&Properties"}, {0, nullptr},
    {res::ID_REFRESH, "&Refresh"},   {0, nullptr},
    {res::ID_RETRIEVE, "Re&trieve"},
    {res::ID_MARK_SYNCHRONIZED, "Mark As &Synchronized"},
    {res::ID_MARK_NOT_SYNCHRONIZED, "Mark As Not S&ynchronized"},
};

// The keys of the window (the accelerator table).
struct Accelerator {
  bool alt, ctrl, shift;
  int key;
  int command;
};
const Accelerator kAccelerators[] = {
    {true, false, false, 'E', res::ID_SEND_AUDIO},       {true, false, false, 'L', res::ID_FOCUS_PC_LIST},
    {false, true, false, 'T', res::IDC_OPTIONS},         {false, false, false, WXK_F1, res::IDC_HELP},
    {false, false, false, WXK_F3, res::ID_FASTER},       {false, false, true, WXK_F3, res::ID_SLOWER},
    {false, true, false, WXK_F3, res::ID_NORMAL_SPEED},  {false, false, false, WXK_F6, res::ID_REFRESH},
    {false, false, false, WXK_F7, res::ID_PLAY_AGAIN},   {false, false, false, WXK_F11, res::ID_BACK_2S},
    {false, false, false, WXK_F12, res::ID_FORWARD_2S},  {true, false, false, WXK_F11, res::ID_BACK_30S},
    {true, false, false, WXK_F12, res::ID_FORWARD_30S},
};

// The device list's own name says whose files it shows and where.
constexpr const char* kDeviceListName = "Quillet files";

}  // namespace

std::string DeviceListName(const std::string& folder) {
  if (folder.empty() || folder == "\\") return kDeviceListName;
  return std::string(kDeviceListName) + " in " + (folder[0] == '\\' ? folder.substr(1) : folder);
}

wxString BrowserWildcards() {
  wxString out;
  for (const auto& row : kFilterRows) {
    const std::string patterns = row[1];
    std::string label = row[0], chooser;
    if (patterns != "*.*") label += " (" + patterns + ")";
    for (size_t from = 0; from <= patterns.size();) {
      size_t to = std::min(patterns.find(';', from), patterns.size());
      if (!chooser.empty()) chooser += ";";
      chooser += ChooserPattern(patterns.substr(from, to - from));
      from = to + 1;
    }
    if (!out.empty()) out += "|";
    out += U(label) + "|" + U(chooser);
  }
  return out;
}

std::string BrowserPatterns(int index) {
  if (index < 0 || index >= static_cast<int>(std::size(kFilterRows))) return {};
  return kFilterRows[index][1];
}

MainWindow::MainWindow(app::CQLUI& controller, app::AutomationPrompter* automation)
    : wxDialog(nullptr, res::IDD_MAIN, U(res::LoadString(res::IDS_WINDOW_TITLE)), wxDefaultPosition,
               wxDefaultSize,
               // No close box: the window is closed with its Close button.
               wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxMAXIMIZE_BOX),
      controller_(controller),
      automation_(automation),
      timer_(this, 1) {
  CreateControls();
  BindEvents();
  SetEscapeId(wxID_NONE);  // Esc never closes the window
  controller_.SetView(this);
  controller_.SetDialogs(this);
  if (automation_) automationNotes_ = std::make_unique<app::AutomationNoteDialogs>(*automation_);
  controller_.SetNoteDialogs(automationNotes_ ? static_cast<notes::NoteDialogs*>(automationNotes_.get()) : &noteDialogs_);
  controller_.SetQueueDialog(this);
  controller_.SetBookDialogs(&bookDialogs_);
  controller_.LoadRecentFolders();
  // The PC browser opens where the user last was, else at home.
  std::string start = controller_.Settings().SourceDir;
  if (start.empty() || !wxDirExists(U(start))) start = S(wxGetHomeDir());
  pcBrowser_->SetDirectory(U(start));
  controller_.UpdateQueuedButton();
  keyHook_ = std::make_unique<KeyHook>(this, [this](const KeyChord& chord) { return OnKey(chord); });
  ActivateNewDialogs();
  timer_.Start(500);
  // The start-up tasks run once the window is on screen.
  CallAfter([this] {
    NameFileChooserParts(pcBrowser_);  // the side bar's rows exist by now
    controller_.RunStartupTasks();
  });
}

MainWindow::~MainWindow() {
  timer_.Stop();
  // The window goes: so does the preview's sound.
  controller_.StopPreview();
  keyHook_.reset();
  controller_.SetDialogs(nullptr);
  controller_.SetNoteDialogs(nullptr);
  controller_.SetQueueDialog(nullptr);
  controller_.SetBookDialogs(nullptr);
  controller_.SetView(nullptr);
}

void MainWindow::CloseWindow() {
  controller_.OnWindowClosing();
  if (IsModal()) EndModal(wxID_CANCEL);
}

bool MainWindow::EditProperties(app::FileProperties& values) {
  FocusReturn back(this);
  CFilePropertiesDlg dlg(this, values);
  bool ok = dlg.ShowModal() == wxID_OK;
  if (ok) values = dlg.Values();
  back.Restore();
  return ok;
}

bool MainWindow::AskNewFolderName(std::string& name) {
  FocusReturn back(this);
  CNewFolderDlg dlg(this);
  bool ok = dlg.ShowModal() == wxID_OK;
  if (ok) name = dlg.Name();
  back.Restore();
  return ok;
}

app::DisconnectNoticeEnd MainWindow::ShowDisconnectNotice(const std::string& caption, const std::string& text) {
  if (automation_) {
    automation_->Log("disconnect notice", caption + "|" + text);
    const std::string word = automation_->NextDialogAnswer();
    return word == "enter" || word == "ok" ? app::DisconnectNoticeEnd::Enter : app::DisconnectNoticeEnd::Escape;
  }
  FocusReturn back(this);
  // No owner: the notice stands on its own while the main window waits.
  CDisconnectNoticeDlg dlg(nullptr, caption, text);
  notice_ = &dlg;
  app::DisconnectNoticeEnd end = dlg.Run();
  notice_ = nullptr;
  back.Restore();
  return end;
}

void MainWindow::CloseDisconnectNotice() {
  if (notice_) notice_->DeviceGone();
}

send::QueueChoice MainWindow::ShowQueueDialog(send::QueueDialogModel& model) {
  if (automation_) {
    // Unattended runs: the dialog's content goes to the log, the button comes from the answers.
    std::string lines;
    for (const auto& item : model.Items()) lines += item.shown + "|";
    automation_->Log("queue dialog", model.FolderLine() + "|" + (model.SendNowEnabled() ? "send now on" : "send now off") +
                                         "|" + lines);
    const std::string word = automation_->NextDialogAnswer();
    if (word == "sendnow") return send::QueueChoice::SendNow;
    if (word == "sendaudio") return send::QueueChoice::SendAudio;
    if (word == "browse") return send::QueueChoice::Browse;
    if (word == "delete") return send::QueueChoice::DeleteAll;
    return send::QueueChoice::Close;
  }
  FocusReturn back(this);
  // The Queued... button is disabled once the queue is empty: the PC list then.
  back.SetFallback([this] { FocusPcFileList(); });
  CQueueDlg dlg(this, model);
  dlg.ShowModal();
  back.Restore();
  return dlg.Choice();
}

void MainWindow::CreateControls() {
  // Created in reading order, which is also the tab order.
  auto* columns = new wxBoxSizer(wxHORIZONTAL);
  auto* left = new wxBoxSizer(wxVERTICAL);
  pcBrowser_ = new wxFileCtrl(this, wxID_ANY, wxString(), wxString(), BrowserWildcards(), wxFC_OPEN | wxFC_MULTIPLE,
                              wxDefaultPosition, wxSize(560, 360));
  pcBrowser_->SetName(kPcFileListName);
  NameFileChooserParts(pcBrowser_);
  left->Add(pcBrowser_, 1, wxEXPAND | wxALL, 6);
  auto* sendRow = new wxBoxSizer(wxHORIZONTAL);
  sendRow->Add(new wxButton(this, res::IDC_SEND, "&Send"), 0, wxRIGHT, 6);
  // The button's clicks are the Send Audio command.
  sendRow->Add(new wxButton(this, res::WxIdOfCommand(res::ID_SEND_AUDIO), "S&end Audio"));
  left->Add(sendRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

  auto* favRow = new wxBoxSizer(wxHORIZONTAL);
  wxStaticText* favLabel = MakeLabel(this, "Favo&rites:");
  favRow->Add(favLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  favourites_ = new wxChoice(this, res::IDC_FAVOURITES);
  // GTK makes an empty box refuse the focus; its mnemonic and Tab still reach it.
  g_object_set(G_OBJECT(favourites_->GetHandle()), "button-sensitivity", GTK_SENSITIVITY_ON, nullptr);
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
  deviceFolder_ = new wxTextCtrl(this, res::IDC_DEVICE_FOLDER, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxTE_PROCESS_ENTER);
  NameForScreenReader(deviceFolder_, folderLabel->GetLabel());
  right->Add(deviceFolder_, 0, wxEXPAND | wxALL, 6);
  wxStaticText* filesLabel = MakeLabel(this, "&Files:");
  right->Add(filesLabel, 0, wxLEFT | wxRIGHT, 6);
  deviceList_ = new wxListBox(this, res::IDC_DEVICE_LIST, wxDefaultPosition, wxSize(240, 220), 0, nullptr,
                              wxLB_EXTENDED | wxLB_NEEDED_SB | wxWANTS_CHARS);
  // The PC's list is "Files" too: this one says it is the Quillet's.
  NameForScreenReader(deviceList_, kDeviceListName);
  SayCaretLineOnFocus(deviceList_);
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
  status_ = new PlainText(this, res::IDC_STATUS, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
  status_->SetName("Status");
  MarkAsStatusBar(status_);
  top->Add(status_, 0, wxEXPAND | wxALL, 6);
  SetSizerAndFit(top);
  CentreOnScreen();

  // Every mnemonic of the window: a label's moves the focus to the control
  // after it, a button's presses the button.
  wxWindowList& children = GetChildren();
  for (auto it = children.begin(); it != children.end(); ++it) {
    wxWindow* child = *it;
    char letter = MnemonicLetter(S(child->GetLabel()));
    if (!letter) continue;
    if (dynamic_cast<wxStaticText*>(child)) {
      auto next = std::next(it);
      if (next != children.end()) mnemonics_.push_back({letter, *next, false});
    } else if (dynamic_cast<wxButton*>(child)) {
      mnemonics_.push_back({letter, child, true});
    }
  }
}

void MainWindow::BindEvents() {
  Bind(wxEVT_BUTTON, &MainWindow::OnCommand, this);
  Bind(wxEVT_MENU, &MainWindow::OnCommand, this);
  Bind(wxEVT_TIMER, &MainWindow::OnTimer, this, 1);
  // Alt+F4 and the window manager's close button end the run as Close does (Favorites saved).
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // During a send the window closes once the send has stopped, at its next step.
    if (controller_.JobRunning() && event.CanVeto()) {
      controller_.CloseAfterJob();
      event.Veto();
      return;
    }
    CloseWindow();
  });
  deviceList_->Bind(wxEVT_CONTEXT_MENU, &MainWindow::OnDeviceListContextMenu, this);
  deviceList_->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { controller_.OpenSelectedFolder(); });
  deviceList_->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { controller_.OnDeviceSelectionChanged(); });
  deviceFolder_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    // Leave the edit first, then act, so a message box does not fight the focus.
    CallAfter([this] { controller_.OnDeviceFolderEdited(); });
  });
  favourites_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    controller_.OnFavouritesFocused();
    e.Skip();
  });
  favourites_->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { controller_.OnFavouritePicked(); });
  favourites_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    CallAfter([this] { controller_.OnFavouritesLeft(); });
  });
  preview_->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    // Once GTK has put its own caret: then the preview and the caret of the last visit.
    CallAfter([this] {
      if (FindFocus() == preview_) controller_.OnPreviewFocused();
    });
  });
  preview_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    controller_.OnPreviewLeft();
    e.Skip();
  });
  pcBrowser_->Bind(wxEVT_FILECTRL_SELECTIONCHANGED, [this](wxFileCtrlEvent&) { controller_.OnFileNameChange(); });
  pcBrowser_->Bind(wxEVT_FILECTRL_FOLDERCHANGED,
                   [this](wxFileCtrlEvent& e) { controller_.OnFolderChange(S(e.GetDirectory())); });
  pcBrowser_->Bind(wxEVT_FILECTRL_FILTERCHANGED,
                   [this](wxFileCtrlEvent& e) { controller_.OnTypeChange(BrowserPatterns(e.GetFilterIndex())); });
  pcBrowser_->Bind(wxEVT_FILECTRL_FILEACTIVATED, [this](wxFileCtrlEvent&) { controller_.OnFileNameOK(); });
}

void MainWindow::OnCommand(wxCommandEvent& event) {
  int id = res::CommandOfWxId(event.GetId());
  if (id == res::IDC_CLOSE) {
    CloseWindow();
    return;
  }
  if (!controller_.IsCommandEnabled(id)) return;
  controller_.OnCommand(id);
}

bool MainWindow::OnKey(const KeyChord& chord) {
  if (!IsEnabled()) return false;
  controller_.ResetIdleCount();
  for (const Accelerator& a : kAccelerators) {
    if (a.key == chord.key && a.alt == chord.alt && a.ctrl == chord.ctrl && a.shift == chord.shift) {
      if (controller_.IsCommandEnabled(a.command)) controller_.OnCommand(a.command);
      return true;
    }
  }
  GtkWidget* focus = FocusedWidget(this);
  const bool inDeviceList = IsWithin(focus, deviceList_);
  const bool enter = chord.key == WXK_RETURN;
  const bool plain = !chord.alt && !chord.ctrl && !chord.shift;
  if (chord.key == WXK_ESCAPE) {
    controller_.OnCommand(res::ID_ESCAPE);  // stops the preview, never closes the window
    // An edit of the file chooser (its location or search box) still gets its Escape.
    return !(focus && GTK_IS_ENTRY(focus) && IsWithin(focus, pcBrowser_));
  }
  if (enter && chord.alt && !chord.ctrl) {
    if (!inDeviceList) return false;
    if (controller_.IsCommandEnabled(res::ID_PROPERTIES)) controller_.OnCommand(res::ID_PROPERTIES);
    else wxBell();
    return true;
  }
  if (chord.alt && !chord.ctrl && chord.key >= 'A' && chord.key <= 'Z') return ActivateMnemonic(static_cast<char>(chord.key));
  if (inDeviceList && (chord.key == WXK_MENU || (chord.key == WXK_F10 && chord.shift && !chord.alt && !chord.ctrl))) {
    ShowDeviceMenu(wxDefaultPosition);
    return true;
  }
  if (!plain) return false;
  if (enter) {
    if (inDeviceList) {
      controller_.OpenSelectedFolder();
      return true;
    }
    if (IsWithin(focus, deviceFolder_)) {
      controller_.OnDeviceFolderEdited();  // the typed folder, as when the edit is left
      return true;
    }
    if (focus && GTK_IS_ENTRY(focus) && IsWithin(focus, pcBrowser_)) return GoToTypedPcFolder(focus);
    if (IsWithin(focus, favourites_)) {
      controller_.GoToFavourite(true);
      return true;
    }
    if (focus && focus == FileListOf(pcBrowser_)) return SendFromPcList();
    return false;
  }
  if (inDeviceList && (chord.key == WXK_DOWN || chord.key == WXK_UP || chord.key == WXK_PAGEDOWN ||
                       chord.key == WXK_PAGEUP)) {
    // With nothing picked, GTK's first arrow only picks the caret's line and
    // leaves the caret where it is, so nothing new is heard: the arrow moves
    // from the caret's line at once, as in any list.
    TakeCaretLineAsPicked();
    return false;
  }
  if (inDeviceList && chord.key == WXK_BACK) {
    controller_.GoUpOneFolder();
    return true;
  }
  GtkWidget* pcList = FileListOf(pcBrowser_);
  const bool inPcList = focus && focus == pcList;
  if (chord.key == WXK_SPACE && (inPcList || inDeviceList)) {
    // Space picks the caret's line or lets it go, as in any list; Enter acts.
    ToggleCaretLine(inDeviceList ? GTK_WIDGET(deviceList_->m_treeview) : pcList, inDeviceList);
    return true;
  }
  if (inPcList && chord.key == WXK_BACK) {
    wxFileName folder = wxFileName::DirName(pcBrowser_->GetDirectory());
    if (folder.GetDirCount() == 0) {
      wxBell();  // the top of the file system
      return true;
    }
    folder.RemoveLastDir();
    NavigatePcFolder(S(folder.GetPath()), true);
    return true;
  }
  if (inDeviceList && chord.key == WXK_DELETE) {
    if (controller_.IsCommandEnabled(res::ID_DELETE)) controller_.DeleteSelected();
    else wxBell();  // the caret alone is no choice: nothing is deleted that was not picked
    return true;
  }
  return false;
}

bool MainWindow::ActivateMnemonic(char letter) {
  for (const Mnemonic& m : mnemonics_) {
    if (m.letter != letter) continue;
    if (!m.target->IsEnabled()) {
      wxBell();
      return true;
    }
    if (m.press) {
      // Pressed once the key is over, as a click would be.
      int id = m.target->GetId();
      CallAfter([this, id] {
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(FindWindow(id));
        ProcessWindowEvent(click);
      });
    } else {
      GiveFocus(m.target);
    }
    return true;
  }
  return false;  // not one of ours: the focused control may use it
}

void MainWindow::ToggleCaretLine(GtkWidget* list, bool deviceList) {
  GtkTreeView* view = GTK_TREE_VIEW(list);
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(view, &path, nullptr);
  const bool placeholder = deviceList && path && controller_.IsPlaceholderLine(gtk_tree_path_get_indices(path)[0]);
  if (!path || placeholder) {
    if (path) gtk_tree_path_free(path);
    wxBell();
    return;
  }
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  const bool wasSelected = gtk_tree_selection_path_is_selected(selection, path);
  if (wasSelected) gtk_tree_selection_unselect_path(selection, path);
  else gtk_tree_selection_select_path(selection, path);
  gtk_tree_path_free(path);
  if (deviceList) controller_.OnDeviceSelectionChanged();
  ui::Announce(wasSelected ? "not selected" : "selected");
}

void MainWindow::TakeCaretLineAsPicked() {
  GtkTreeView* view = deviceList_->m_treeview;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(view);
  if (gtk_tree_selection_count_selected_rows(selection) > 0) return;
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(view, &path, nullptr);
  if (!path) return;
  gtk_tree_selection_select_path(selection, path);
  gtk_tree_path_free(path);
}

bool MainWindow::GoToTypedPcFolder(GtkWidget* entry) {
  wxString typed = wxString::FromUTF8(gtk_entry_get_text(GTK_ENTRY(entry)));
  if (typed.empty()) return false;
  if (typed == "~" || typed.StartsWith("~/")) typed = wxGetHomeDir() + typed.Mid(1);
  wxFileName path(typed);
  if (path.IsRelative()) path.MakeAbsolute(pcBrowser_->GetDirectory());
  const wxString full = path.GetFullPath();
  if (wxDirExists(full)) {
    NavigatePcFolder(S(full), true);
    return true;
  }
  if (wxFileExists(full)) return false;  // a file: the chooser takes it as the user's choice
  wxBell();
  ui::Announce("There is no folder " + typed + ".");
  return true;
}

bool MainWindow::SendFromPcList() {
  std::vector<std::string> selected = PcSelection();
  if (selected.empty()) return false;
  // One folder: the chooser opens it.
  if (selected.size() == 1 && wxDirExists(U(selected.front()))) return false;
  controller_.OnFileNameOK();
  return true;
}

void MainWindow::OnDeviceListContextMenu(wxContextMenuEvent& event) { ShowDeviceMenu(event.GetPosition()); }

void MainWindow::ShowDeviceMenu(wxPoint where) {
  if (where == wxDefaultPosition) {
    where = wxPoint(0, 0);  // from the keyboard: the list's top-left corner
  } else {
    where = deviceList_->ScreenToClient(where);
    int line = deviceList_->HitTest(where);
    if (line != wxNOT_FOUND && !deviceList_->IsSelected(line)) {
      deviceList_->DeselectAll();
      deviceList_->SetSelection(line);
      controller_.OnDeviceSelectionChanged();
    }
  }
  wxMenu menu;
  for (const MenuItem& item : kDeviceMenu) {
    if (!item.text) {
      menu.AppendSeparator();
      continue;
    }
    menu.Append(res::WxIdOfCommand(item.id), item.text);
    menu.Enable(res::WxIdOfCommand(item.id), controller_.IsCommandEnabled(item.id));
  }
  FocusReturn back(this);
  // From the keyboard the menu opens on its first item, so the screen reader says it.
  auto selectFirst = [&menu](wxMenuEvent& e) {
    e.Skip();
    if (e.GetMenu() == &menu && menu.m_menu) gtk_menu_shell_select_first(GTK_MENU_SHELL(menu.m_menu), TRUE);
  };
  Bind(wxEVT_MENU_OPEN, selectFirst);
  deviceList_->PopupMenu(&menu, where);
  Unbind(wxEVT_MENU_OPEN, selectFirst);
  back.Restore();
}

void MainWindow::OnTimer(wxTimerEvent&) { controller_.OnTimer(); }

bool MainWindow::IsTopLevelEnabled() const { return IsEnabled(); }

void MainWindow::BringToFront() {
  if (IsIconized()) Iconize(false);
  Show();
  Raise();
  if (automation_) automation_->Log("window", "brought to the front");
}

void MainWindow::ShowStatusText(const std::string& text) {
  status_->SetLabel(U(text));
  if (automation_) automation_->Log("status", text);
}

void MainWindow::Announce(const std::string& text) {
  ui::Announce(U(text));
  if (automation_) automation_->Log("announce", text);
}

void MainWindow::SetQueuedButtonEnabled(bool enabled) {
  if (!enabled && FindFocus() == queued_) queued_->Navigate();
  queued_->Enable(enabled);
}

void MainWindow::ShowDeviceItems(const std::vector<app::DeviceItem>& items) {
  deviceList_->Freeze();
  deviceList_->Clear();
  for (const app::DeviceItem& item : items) deviceList_->Append(U(item.text));
  deviceList_->Thaw();
  // The caret goes on the first line, a placeholder too: a screen reader
  // then says "<folder is empty>" for an empty folder, not nothing.
  if (!items.empty()) SetDeviceCaret(0);
  if (automation_) {
    std::string lines;
    for (const auto& item : items) lines += item.text + "|";
    automation_->Log("device list", lines);
  }
}

std::vector<int> MainWindow::SelectedDeviceLines() const {
  wxArrayInt selected;
  deviceList_->GetSelections(selected);
  std::vector<int> lines(selected.begin(), selected.end());
  std::sort(lines.begin(), lines.end());
  return lines;
}

void MainWindow::ClearDeviceSelection() { deviceList_->DeselectAll(); }

int MainWindow::DeviceCaretLine() const {
  GtkTreePath* path = nullptr;
  gtk_tree_view_get_cursor(deviceList_->m_treeview, &path, nullptr);
  if (!path) return -1;
  int line = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return line;
}

void MainWindow::SetDeviceCaret(int line) {
  if (line < 0 || line >= static_cast<int>(deviceList_->GetCount())) return;
  // The caret alone, as a list box's caret: nothing is chosen that the user did not pick.
  GtkTreeView* view = deviceList_->m_treeview;
  GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
  gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
  gtk_tree_view_scroll_to_cell(view, path, nullptr, FALSE, 0, 0);
  gtk_tree_path_free(path);
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
}

void MainWindow::SelectDeviceLineAtTop(int line) {
  if (line < 0 || line >= static_cast<int>(deviceList_->GetCount())) return;
  // The caret goes with the selection, so the screen reader says the line.
  GtkTreeView* view = deviceList_->m_treeview;
  GtkTreePath* path = gtk_tree_path_new_from_indices(line, -1);
  gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(view));
  gtk_tree_view_set_cursor(view, path, nullptr, FALSE);
  gtk_tree_selection_select_path(gtk_tree_view_get_selection(view), path);
  gtk_tree_view_scroll_to_cell(view, path, nullptr, TRUE, 0, 0);
  gtk_tree_path_free(path);
}

void MainWindow::ShowDeviceFolder(const std::string& folder) {
  deviceFolder_->ChangeValue(U(folder));
  // A screen reader speaks the focused list's new name: the folder it now shows.
  RenameListForScreenReader(deviceList_, U(DeviceListName(folder)));
}

std::string MainWindow::DeviceFolderText() const { return S(deviceFolder_->GetValue()); }

void MainWindow::ShowFavourites(const std::vector<std::string>& entries) {
  favourites_->Clear();
  for (const std::string& e : entries) favourites_->Append(U(e));
  if (!entries.empty()) favourites_->SetSelection(0);
}

int MainWindow::SelectedFavourite() const { return favourites_->GetSelection(); }

std::string MainWindow::PcFolder() const { return S(pcBrowser_->GetDirectory()); }

std::vector<std::string> MainWindow::PcSelection() const {
  wxArrayString paths;
  pcBrowser_->GetPaths(paths);
  std::vector<std::string> out;
  for (const wxString& p : paths) out.push_back(S(p));
  return out;
}

void MainWindow::NavigatePcFolder(const std::string& folder, bool focusList) {
  wxWindow* hadFocus = FindFocus();
  bool wasInBrowser = hadFocus && (hadFocus == pcBrowser_ || pcBrowser_->IsDescendant(hadFocus));
  pcBrowser_->SetDirectory(U(folder));
  if (!IsTopLevelEnabled()) return;
  if (wasInBrowser || focusList) FocusPcFileList();
  else if (hadFocus) hadFocus->SetFocus();
}

bool MainWindow::FocusPcFileList() {
  if (!pcBrowser_->IsEnabled()) return false;
  // The list of files itself, not the chooser's first control (its type box).
  if (GtkWidget* list = FileListOf(pcBrowser_)) gtk_widget_grab_focus(list);
  else pcBrowser_->SetFocus();
  return true;
}

void MainWindow::ShowPreviewText(const std::string& text) {
  // GTK ends lines with a line feed alone.
  wxString shown = U(text);
  shown.Replace("\r\n", "\n");
  preview_->ChangeValue(shown);
  preview_->SetInsertionPoint(0);
  preview_->Update();
  if (automation_ && !text.empty()) automation_->Log("preview", text);
}

int MainWindow::PreviewSelectionStart() const {
  long from = 0, to = 0;
  preview_->GetSelection(&from, &to);
  return static_cast<int>(from);
}

void MainWindow::SetPreviewCaret(int position) {
  long at = std::clamp<long>(position, 0, preview_->GetLastPosition());
  preview_->SetSelection(at, at);
  preview_->ShowPosition(at);
}

void MainWindow::SetBusy(bool busy) {
  if (busy && busyDepth_++ == 0) wxBeginBusyCursor();
  if (!busy && busyDepth_ > 0 && --busyDepth_ == 0) wxEndBusyCursor();
}

}  // namespace ui
