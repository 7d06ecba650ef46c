#pragma once
// The Options sheet without a window: the controls of its pages with their
// settings, the rules of each page (what is enabled, what a page accepts)
// and how the sheet's values go back into the settings on OK. The pages work
// on copies; only OK copies them back. The wx sheet (ui/OptionsSheet) shows
// these models and nothing else.
#include <cstddef>
#include <string>
#include <vector>

#include "core/TransferSettings.h"
#include "send/AudioOptions.h"

namespace app {

// Control ids of the pages and the sheet.
inline constexpr int kGeneralPageId = 140;
inline constexpr int kAdvancedPageId = 141;
inline constexpr int kSectionsPageId = 143;
inline constexpr int IDC_LINE_ORIENTED = 1026;
inline constexpr int IDC_NOT_SPOKEN_WORD = 1027;
inline constexpr int IDC_FILE_NAME_AS_TITLE = 1060;
inline constexpr int IDC_PROMPT_ON_DELETE = 1024;
inline constexpr int IDC_USE_SOUNDS = 1023;
inline constexpr int IDC_SYNC_NOTES = 1087;
inline constexpr int IDC_SYNC_ON_CONNECT = 1079;
inline constexpr int IDC_AUDIO_OPTIONS = 1069;
inline constexpr int IDC_SYNCHRONIZE_NOW = 1082;
inline constexpr int IDC_SPEECH_OPTIONS = 1097;
inline constexpr int IDC_AUTO_PREVIEW = 1025;
inline constexpr int IDC_WARN_QUEUEING = 1046;
inline constexpr int IDC_UPDATE_AT_STARTUP = 1058;
inline constexpr int IDC_SEND_DTBS = 1075;
inline constexpr int IDC_DEFAULT_FOLDER = 1061;
inline constexpr int IDC_TEMP_PATH = 1095;
inline constexpr int IDC_TEMP_DEFAULT = 1096;
inline constexpr int IDC_UPDATE_SOFTWARE = 1032;
inline constexpr int IDC_UPDATE_FIRMWARE = 1033;
inline constexpr int IDC_LIBRARY_INFO = 1030;

// The longest texts the two edits of the Advanced page take, in characters.
inline constexpr size_t kMaxDefaultFolderLength = 64;
inline constexpr size_t kMaxTempPathLength = 260;

inline constexpr char kInvalidTempPath[] = "The path entered is invalid.";

enum class OptionsPage { General, Sections, Advanced };

// One control of a page that edits a setting or starts a command.
struct OptionControl {
  OptionsPage page;
  int id;
  const char* label;    // with "&" before the mnemonic
  const char* setting;  // the settings value it edits; empty for a command button
  enum Kind { Check, Text, Button } kind;
};

// Every control of the three pages, in the order of their pages.
const std::vector<OptionControl>& OptionControls();
// The letter after "&" in a label, in upper case; 0 when there is none.
char MnemonicOf(const char* label);

struct GeneralPageModel {
  bool lineOriented = false;
  bool notSpokenWord = false;
  bool fileNameAsTitle = false;
  bool promptOnDelete = true;
  bool sounds = true;
  bool syncNotes = true;
  bool syncOnConnect = true;
  send::AudioOptionValues audio;
  bool connected = false;

  // Audio options are for spoken word only: off while audio goes as music.
  bool AudioOptionsEnabled() const { return !notSpokenWord; }
  bool SynchronizeNowEnabled() const { return connected; }
};

struct AdvancedPageModel {
  bool autoPreview = true;
  bool warnWhenQueueing = true;
  bool updateAtStartup = true;
  bool poleForDTBs = true;
  std::string defaultFolder;
  std::string tempPath;
  bool connected = false;

  bool FirmwareEnabled() const { return connected; }
  // Leaving the page: empty when the page may be left, else the message to
  // show (the focus then goes to the temporary folder's edit). The default
  // folder is checked only for its length, which its edit enforces.
  std::string CheckBeforeLeaving() const;
};

struct OptionsSheetModel {
  GeneralPageModel general;
  bool useSections = true;
  AdvancedPageModel advanced;
};

// The pages filled from the settings and the connection.
OptionsSheetModel LoadOptionsSheet(const core::TransferSettings& settings, bool connected);

// What applying the sheet sets going besides the settings themselves.
class OptionsEffects {
 public:
  virtual ~OptionsEffects() = default;
  // FileNameAsTitle is written to the settings file at once.
  virtual void WriteFileNameAsTitle() = 0;
  // The audio engine's playback rate from the new settings.
  virtual void ApplyPlaybackRate() = 0;
  // The default folder changed: it becomes current on the device (made
  // first when missing) and the device list shows it, when connected.
  virtual void DefaultFolderChanged() = 0;
  // The audio engine works in the new temporary folder.
  virtual void SetAudioWorkingFolder(const std::string& folder) = 0;
};

// OK: copies the pages into the settings in page order (General, Sections,
// Advanced), with the effects in between.
void ApplyOptionsSheet(const OptionsSheetModel& sheet, core::TransferSettings& settings, OptionsEffects& effects);

}  // namespace app
