/*
 * Reads, checks and writes the voice, rate and pitch in an ini file under the user's configuration
 * folder. Loading repairs each bad value on its own, while SettingsInRange turns down the whole
 * set if one value is off; both hold to the same limits.
 */
#include "components/tne/TneSettings.h"

#include "device/TneContract.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"
#include "platform/TextPath.h"

namespace tne {
namespace {
constexpr const char* kSection = "Speech";

std::string SettingsFolder() {
  return platform::JoinNative(platform::JoinNative(platform::ConfigHome(), "OVR"), "TNE");
}

bool VoiceNameUsable(const std::string& voice) {
  // The name must leave room for its terminating NUL in the contract's voice array.
  if (voice.empty() || voice.size() >= sizeof(TneSpeechSettings{}.voice)) return false;
  for (char c : voice) {
    // Without the cast, a UTF-8 byte such as 0xC3 is negative where char is signed and would pass
    // for a control character.
    if (static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}
}  // namespace

std::string SettingsFilePath() { return platform::JoinNative(SettingsFolder(), "tne.ini"); }

bool SettingsInRange(const SpeechSettings& s) {
  return VoiceNameUsable(s.voice) && s.rate >= TNE_RATE_MIN && s.rate <= TNE_RATE_MAX &&
         s.pitch >= TNE_PITCH_MIN && s.pitch <= TNE_PITCH_MAX;
}

SpeechSettings LoadSettings() {
  platform::ProfileFile file(SettingsFilePath());
  SpeechSettings s;
  s.voice = file.ReadText(kSection, "Voice", TNE_VOICE_DEFAULT);
  if (!VoiceNameUsable(s.voice)) s.voice = TNE_VOICE_DEFAULT;
  s.rate = static_cast<int>(file.ReadInt(kSection, "Rate", TNE_RATE_DEFAULT));
  if (s.rate < TNE_RATE_MIN || s.rate > TNE_RATE_MAX) s.rate = TNE_RATE_DEFAULT;
  s.pitch = static_cast<int>(file.ReadInt(kSection, "Pitch", TNE_PITCH_DEFAULT));
  if (s.pitch < TNE_PITCH_MIN || s.pitch > TNE_PITCH_MAX) s.pitch = TNE_PITCH_DEFAULT;
  return s;
}

bool SaveSettings(const SpeechSettings& s) {
  if (!platform::MakeFolders(SettingsFolder())) return false;
  platform::ProfileFile file(SettingsFilePath());
  // The first key that fails ends the chain, so the later ones are not attempted.
  return file.Write(kSection, "Voice", s.voice) &&
         file.Write(kSection, "Rate", std::to_string(s.rate)) &&
         file.Write(kSection, "Pitch", std::to_string(s.pitch));
}

}  // namespace tne
