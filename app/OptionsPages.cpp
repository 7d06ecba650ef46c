/*
 * Describes the controls of the options sheet in one table and moves values between the stored
 * settings and the page models. LoadOptionsSheet fills a model from the settings;
 * ApplyOptionsSheet writes it back and calls the effects along the way. The temporary folder is
 * checked by CheckBeforeLeaving, and ApplyOptionsSheet does not repeat that check, so it has to be
 * done first.
 */
#include "app/OptionsPages.h"

#include <cctype>
#include <cmath>

#include "core/DevicePaths.h"
#include "core/ProgramUtilities.h"

namespace app {

// The table is built at the first call and lives until the program ends, so callers may keep the
// reference. Buttons have an empty setting name, since they store no value.
const std::vector<OptionControl>& OptionControls() {
  using K = OptionControl::Kind;
  static const std::vector<OptionControl> controls = {
      {OptionsPage::General, IDC_LINE_ORIENTED, "Send text as &line oriented", "LineOriented", K::Check},
      {OptionsPage::General, IDC_NOT_SPOKEN_WORD, "Send audio files as &music", "NotSpokenWord", K::Check},
      {OptionsPage::General, IDC_FILE_NAME_AS_TITLE, "Send file &name as title", "FileNameAsTitle", K::Check},
      {OptionsPage::General, IDC_PROMPT_ON_DELETE, "Prompt when &deleting from the Quillet", "PromptOnDelete",
       K::Check},
      {OptionsPage::General, IDC_USE_SOUNDS, "Use s&ounds", "Sounds", K::Check},
      {OptionsPage::General, IDC_AUDIO_OPTIONS, "&Audio Options...", "", K::Button},
      {OptionsPage::General, IDC_SYNC_NOTES, "Send/retrieve notes as s&ynchronized", "SyncNotes", K::Check},
      {OptionsPage::General, IDC_SYNC_ON_CONNECT, "Synchronize notes when &connecting", "SyncOnConnect", K::Check},
      {OptionsPage::General, IDC_SYNCHRONIZE_NOW, "&Synchronize Now", "", K::Button},
      {OptionsPage::General, IDC_SPEECH_OPTIONS, "Syn&thesized Speech Options...", "", K::Button},
      {OptionsPage::Sections, 1034, "Use &section markers", "UseSections", K::Check},
      {OptionsPage::Advanced, IDC_AUTO_PREVIEW, "Allow &Auto Preview", "AutoPreview", K::Check},
      {OptionsPage::Advanced, IDC_WARN_QUEUEING, "&Warn when queueing files", "WarnWhenQueueing", K::Check},
      {OptionsPage::Advanced, IDC_UPDATE_AT_STARTUP, "&Check for updates at startup", "UpdateAtStartup", K::Check},
      {OptionsPage::Advanced, IDC_SEND_DTBS, "Send DT&Bs at startup", "PoleForDTBs", K::Check},
      {OptionsPage::Advanced, IDC_DEFAULT_FOLDER, "&Default Quillet folder:", "DefFolder", K::Text},
      {OptionsPage::Advanced, IDC_TEMP_PATH, "&Path:", "TempPath", K::Text},
      {OptionsPage::Advanced, IDC_TEMP_DEFAULT, "Default", "", K::Button},
      {OptionsPage::Advanced, IDC_UPDATE_SOFTWARE, "&Software...", "", K::Button},
      {OptionsPage::Advanced, IDC_UPDATE_FIRMWARE, "&Firmware...", "", K::Button},
      {OptionsPage::Advanced, IDC_LIBRARY_INFO, "DLL &Info...", "", K::Button},
  };
  return controls;
}

// Returns the letter after the first ampersand in upper case: "Send DT&Bs at startup" gives 'B',
// and "Default" gives 0. Testing p[1] as well ends the loop before a trailing ampersand could be
// paired with the terminating null.
char MnemonicOf(const char* label) {
  for (const char* p = label; p[0] && p[1]; ++p) {
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    if (p[0] == '&') return static_cast<char>(std::toupper(static_cast<unsigned char>(p[1])));
  }
  return 0;
}

// An empty text means the page may be left; otherwise the text is the message for the user.
std::string AdvancedPageModel::CheckBeforeLeaving() const {
  return core::ProgramUtilities::IsFolder(tempPath) ? std::string() : std::string(kInvalidTempPath);
}

// Any nonzero setting shows as a ticked box. `connected` is not a setting: it comes from the
// caller and goes to both the General and the Advanced page.
OptionsSheetModel LoadOptionsSheet(const core::TransferSettings& settings, bool connected) {
  OptionsSheetModel sheet;
  GeneralPageModel& g = sheet.general;
  g.lineOriented = settings.LineOriented != 0;
  g.notSpokenWord = settings.NotSpokenWord != 0;
  g.fileNameAsTitle = settings.FileNameAsTitle != 0;
  g.promptOnDelete = settings.PromptOnDelete != 0;
  g.sounds = settings.Sounds != 0;
  g.syncNotes = settings.SyncNotes != 0;
  g.syncOnConnect = settings.SyncOnConnect != 0;
  g.audio.TSM = settings.TSM;
  g.audio.TSMScale = settings.TSMScale;
  g.audio.CompressPauses = settings.CompressPauses;
  g.audio.CompressPausePercent = settings.CompressPausePercent;
  g.audio.MinPauseMS = settings.MinPauseMS;
  g.connected = connected;
  sheet.useSections = settings.UseSections != 0;
  AdvancedPageModel& a = sheet.advanced;
  a.autoPreview = settings.AutoPreview != 0;
  a.warnWhenQueueing = settings.WarnWhenQueueing != 0;
  a.updateAtStartup = settings.UpdateAtStartup != 0;
  a.poleForDTBs = settings.PoleForDTBs != 0;
  a.defaultFolder = settings.DefFolder;
  a.tempPath = settings.TempPath;
  a.connected = connected;
  return sheet;
}

// The effects take their place in the order on purpose: each is called after the settings that
// belong to it have been stored, so it can read the new values. Moving an assignment below its
// effect would let the old value through.
void ApplyOptionsSheet(const OptionsSheetModel& sheet, core::TransferSettings& settings, OptionsEffects& effects) {
  const GeneralPageModel& g = sheet.general;
  settings.Sounds = g.sounds;
  settings.PromptOnDelete = g.promptOnDelete;
  settings.LineOriented = g.lineOriented;
  settings.NotSpokenWord = g.notSpokenWord;
  settings.FileNameAsTitle = g.fileNameAsTitle;
  effects.WriteFileNameAsTitle();
  settings.TSM = g.audio.TSM;
  settings.TSMScale = g.audio.TSMScale;
  settings.CompressPauses = g.audio.CompressPauses;
  settings.CompressPausePercent = g.audio.CompressPausePercent;
  settings.MinPauseMS = g.audio.MinPauseMS;
  settings.SyncNotes = g.syncNotes;
  settings.SyncOnConnect = g.syncOnConnect;
  // Comes after the five audio values above are in the settings.
  effects.ApplyPlaybackRate();

  settings.UseSections = sheet.useSections;

  const AdvancedPageModel& a = sheet.advanced;
  settings.AutoPreview = a.autoPreview;
  settings.WarnWhenQueueing = a.warnWhenQueueing;
  settings.UpdateAtStartup = a.updateAtStartup;
  // Only a text the user changed is cleaned and taken to the device.
  if (a.defaultFolder != settings.DefFolder) {
    std::string folder = core::CleanDeviceFolderName(a.defaultFolder, false);
    // The stored folder starts with a backslash: a cleaned text of "Books" becomes "\Books", and
    // an empty one becomes "\", the root.
    if (folder.empty() || folder[0] != '\\') folder.insert(0, 1, '\\');
    settings.DefFolder = folder;
    // Takes no argument, so the new folder must already be in the settings.
    effects.DefaultFolderChanged();
  }
  settings.PoleForDTBs = a.poleForDTBs;
  settings.TempPath = a.tempPath;
  effects.SetAudioWorkingFolder(settings.TempPath);
}

}  // namespace app
