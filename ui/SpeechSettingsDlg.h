#pragma once
// The synthesiser's speech settings: the installed voices by name and
// language, the rate and the pitch, and Test, which speaks a sample with the
// values shown before they are saved. OK saves them where the synthesiser
// keeps them; Cancel leaves them as they were.
#include <vector>

#include <wx/dialog.h>

#include "app/SpeechSettings.h"

class wxListBox;
class wxSpinCtrl;

namespace core {
class Prompter;
}

namespace ui {

class CSpeechSettingsDlg : public wxDialog {
 public:
  static constexpr int kVoiceList = 1098, kRate = 1099, kPitch = 1100, kTest = 1101;
  CSpeechSettingsDlg(wxWindow* parent, app::SpeechSettingsEngine& engine, core::Prompter& prompter);
  // What the controls show now.
  app::SpeechSettingsValues Values() const;

 private:
  void OnOk();
  void OnTest();

  app::SpeechSettingsEngine& engine_;
  core::Prompter& prompter_;
  std::vector<app::SpeechVoice> voices_;
  wxListBox* voiceList_ = nullptr;
  wxSpinCtrl* rate_ = nullptr;
  wxSpinCtrl* pitch_ = nullptr;
};

}  // namespace ui
