#pragma once
// The windows of the settings and information commands, as the controller
// asks for them: the Options sheet, the About box and the library
// information. The wx versions live in ui/; without a window there are none.
#include <string>
#include <vector>

#include "app/AboutInfo.h"
#include "app/OptionsPages.h"
#include "app/SpeechSettings.h"

namespace core {
class Prompter;
}

namespace app {


// What the buttons of the sheet's pages start; they act at once and are not
// undone by Cancel.
class OptionsActions {
 public:
  virtual ~OptionsActions() = default;
  virtual void SynchronizeNow() = 0;
  // True when an update was started: the sheet then closes as with OK.
  virtual bool UpdateSoftware() = 0;
  virtual void UpdateFirmware() = 0;
  virtual void ShowLibraryInfo() = 0;
  // The synthesiser's settings; none when the synthesiser is not loaded.
  virtual SpeechSettingsEngine* Speech() = 0;
  virtual std::string DefaultTempFolder() = 0;
  // The section markers file the Sections page edits.
  virtual std::string SectionsPath() = 0;
  virtual core::Prompter& Messages() = 0;
};

class SettingsWindows {
 public:
  virtual ~SettingsWindows() = default;
  // Runs the sheet modally over the pages' models; true when it closed with
  // OK (the models then hold the user's values).
  virtual bool RunOptionsSheet(OptionsSheetModel& sheet, OptionsActions& actions) = 0;
  virtual void ShowAbout(const std::vector<AboutLine>& lines) = 0;
  virtual void ShowLibraryInfo(const std::string& text) = 0;
};

}  // namespace app
