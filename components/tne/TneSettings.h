#pragma once
// The synthesiser's own settings: voice, rate and pitch, kept in
// $XDG_CONFIG_HOME/OVR/TNE/tne.ini so that every program that speaks through
// TNE uses the same voice.
#include <string>

namespace tne {

struct SpeechSettings {
  std::string voice;
  int rate = 0;
  int pitch = 0;
};

// The path of the settings file.
std::string SettingsFilePath();

// The saved settings; missing or unusable values fall back to the defaults.
SpeechSettings LoadSettings();

// Writes the settings; false when the file cannot be written.
bool SaveSettings(const SpeechSettings& settings);

// True when rate and pitch lie in their ranges and the voice name is usable.
bool SettingsInRange(const SpeechSettings& settings);

}  // namespace tne
