#pragma once
// The Options sheet: the General, Sections and Advanced pages in a property
// sheet with OK and Cancel. The pages show the models of app/OptionsPages
// and keep them up to date as the user changes a control; the buttons of the
// pages start their commands through app::OptionsActions. Ctrl+Tab and
// Ctrl+Shift+Tab move between pages, and each page's first control takes the
// focus when its page is chosen.
#include <wx/panel.h>
#include <wx/propdlg.h>

#include "app/SettingsWindows.h"

class wxBookCtrlBase;
class wxBookCtrlEvent;
class wxButton;
class wxCheckBox;
class wxKeyEvent;
class wxTextCtrl;

namespace ui {

class CSections;

class CSettingsGeneralPg : public wxPanel {
 public:
  CSettingsGeneralPg(wxBookCtrlBase* book, app::GeneralPageModel& model, app::OptionsActions& actions);
  void FocusFirstControl();

 private:
  // What is enabled follows the model.
  void ShowRules();
  void OnAudioOptions();
  void OnSpeechOptions();

  app::GeneralPageModel& model_;
  app::OptionsActions& actions_;
  wxCheckBox* first_ = nullptr;
  wxButton* audioOptions_ = nullptr;
  wxButton* synchronizeNow_ = nullptr;
};

class CSettingsAdvancedPg : public wxPanel {
 public:
  CSettingsAdvancedPg(wxBookCtrlBase* book, app::AdvancedPageModel& model, app::OptionsActions& actions);
  void FocusFirstControl();
  // Leaving the page: false after the message was shown and the focus put
  // in the temporary folder's edit.
  bool CanLeave();

 private:
  app::AdvancedPageModel& model_;
  app::OptionsActions& actions_;
  wxCheckBox* first_ = nullptr;
  wxTextCtrl* tempPath_ = nullptr;

  friend class COptionsSheet;
};

class COptionsSheet : public wxPropertySheetDialog {
 public:
  COptionsSheet(wxWindow* parent, app::OptionsSheetModel& sheet, app::OptionsActions& actions);

  // OK: the Advanced page must be left cleanly and the Sections page must
  // save its markers; then the sheet ends with OK. False when it stays.
  bool Confirm();

  CSettingsGeneralPg* General() const { return general_; }
  CSections* Sections() const { return sections_; }
  CSettingsAdvancedPg* Advanced() const { return advanced_; }

 private:
  void OnPageChanging(wxBookCtrlEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void FocusPage(size_t page);

  app::OptionsSheetModel& sheet_;
  CSettingsGeneralPg* general_ = nullptr;
  CSections* sections_ = nullptr;
  CSettingsAdvancedPg* advanced_ = nullptr;
  bool refusedLeave_ = false;
};

// The settings windows over the main window, each bracketed by FocusReturn.
class WxSettingsWindows : public app::SettingsWindows {
 public:
  explicit WxSettingsWindows(wxWindow* parent) : parent_(parent) {}
  bool RunOptionsSheet(app::OptionsSheetModel& sheet, app::OptionsActions& actions) override;
  void ShowAbout(const std::vector<app::AboutLine>& lines) override;
  void ShowLibraryInfo(const std::string& text) override;

 private:
  wxWindow* parent_;
};

}  // namespace ui
