// The settings and information commands of the main window: the Options
// sheet and what its pages start, the About box, the device library's
// information and the user manual.
#include <functional>
#include <memory>

#include "app/CQLUI.h"
#include "resources/ids.h"

namespace app {
namespace {

// The sheet's buttons and the effects of its OK, over the window's controller.
class SheetHost : public OptionsActions, public OptionsEffects {
 public:
  SheetHost(CQLUI& window, core::ProgramUtilities& utilities, platform::ConfigStore* config, std::function<void(const std::string&)> setWorkingFolder)
      : window_(window), utilities_(utilities), config_(config), setWorkingFolder_(std::move(setWorkingFolder)) {}

  bool softwareUpdateStarted = false;

  void SynchronizeNow() override {
    window_.SynchronizeNotes();
    window_.GetSounds().PlaySound("sus4.wav", 1);
  }
  bool UpdateSoftware() override {
    softwareUpdateStarted = window_.UpdateSoftware(false) == 1;
    return softwareUpdateStarted;
  }
  // The sheet stays open after a send: the message says that the update
  // starts when the Quillet is unplugged, and the program goes on.
  void UpdateFirmware() override { window_.UpdateFirmware(false, nullptr); }
  void ShowLibraryInfo() override { window_.ShowLibraryInfo(); }
  // The synthesiser starts when its settings are first asked for.
  SpeechSettingsEngine* Speech() override {
    if (!speech_) {
      if (device::TneLoader* tne = window_.Speech())
        speech_ = std::make_unique<TneSpeechEngine>(*tne, window_.AudioEngine(), utilities_.GetTempFolder());
    }
    return speech_.get();
  }
  std::string DefaultTempFolder() override { return utilities_.GetTempFolder(); }
  std::string SectionsPath() override { return window_.UserDataFolder() + "/sections.ini"; }
  core::Prompter& Messages() override { return window_.GetPrompter(); }

  void WriteFileNameAsTitle() override {
    if (config_) window_.Settings().SaveFileNameAsTitle(*config_);
  }
  void ApplyPlaybackRate() override { window_.ApplyPlaybackRate(); }
  void DefaultFolderChanged() override {
    if (!window_.IsConnected()) return;
    window_.GoToDefaultFolder();
    window_.RefreshDeviceList();
  }
  void SetAudioWorkingFolder(const std::string& folder) override { setWorkingFolder_(folder); }

 private:
  CQLUI& window_;
  core::ProgramUtilities& utilities_;
  platform::ConfigStore* config_;
  std::function<void(const std::string&)> setWorkingFolder_;
  std::unique_ptr<SpeechSettingsEngine> speech_;
};

}  // namespace

void CQLUI::ShowOptions() {
  if (!settingsWindows_) return;
  SheetHost host(*this, utilities_, config_,
                 [this](const std::string& folder) { components_.SetAudioWorkingFolder(folder); });
  OptionsSheetModel sheet = LoadOptionsSheet(settings_, IsConnected());
  if (settingsWindows_->RunOptionsSheet(sheet, host)) ApplyOptionsSheet(sheet, settings_, host);
  // The update tool installs once the program has ended.
  if (host.softwareUpdateStarted) RequestQuit();
}

AboutFacts CQLUI::GatherAboutFacts() {
  AboutFacts facts;
  facts.programLine = utilities_.GetVersionText();
  core::FileVersion reader;
  if (std::string path = utilities_.GetReaderPath(); !path.empty() && core::ProgramUtilities::ReadFileVersion(path, reader)) {
    facts.readerVersionKnown = true;
    facts.readerMs = reader.ms;
    facts.readerLs = reader.ls;
  }
  if (MurmexEngine* murmex = AudioEngine()) {
    murmex->GetVersion(&facts.engineHigh, &facts.engineLow);
    uint32_t model = 0;
    murmex->GetEncoderVersion(&facts.encoderVersion, &model);
    char* notice = nullptr;
    if (murmex->GetNotice(&notice) >= 0 && notice) facts.engineNotice = notice;
    murmex->FreeText(notice);
  }
  if (IsConnected() && !device_.GetDeviceInfo(facts.firmwareVersion, facts.serialNumber)) {
    facts.firmwareVersion.clear();
    facts.serialNumber = 0;
  }
  return facts;
}

void CQLUI::ShowAbout() {
  if (settingsWindows_) settingsWindows_->ShowAbout(AboutLines(GatherAboutFacts()));
}

void CQLUI::ShowLibraryInfo() {
  std::string text;
  // A library that tells nothing about itself shows nothing.
  if (!device_.GetDllInfo(text)) return;
  if (settingsWindows_) settingsWindows_->ShowLibraryInfo(LibraryInfoText(utilities_.GetVersionText(), text));
}

void CQLUI::OpenManual() {
  const std::string manual = utilities_.GetProgramFolder() + "/ql_doc.htm";
  if (!core::ProgramUtilities::IsFile(manual)) {
    ShowMessage("The user manual was not found:\n" + manual + "\n\nPlease reinstall the program.");
    return;
  }
  if (!core::ProgramUtilities::OpenWithShell(manual)) {
    ShowMessage("No program to show the user manual was found.\n\nInstall a web browser, or open this file "
                "with one:\n" + manual);
  }
}

}  // namespace app
