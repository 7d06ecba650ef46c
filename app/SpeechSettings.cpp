/*
 * Carries voice, rate and pitch between the dialog's values and the synthesiser's fixed-size
 * record, and turns its error codes into sentences to show. The voice list arrives as text and is
 * parsed into sorted entries that the label and lookup helpers work on. The sample is built from
 * the same read and write calls, so it changes the synthesiser's settings for a moment.
 */
#include "app/SpeechSettings.h"

#include <algorithm>
#include <cstring>
#include <sstream>

#include "device/MurmexEngine.h"
#include "device/TneLoader.h"

namespace app {
namespace {

::TneSpeechSettings ToRecord(const SpeechSettingsValues& values) {
  ::TneSpeechSettings record{};
  record.structSize = sizeof record;
  // The record starts zeroed and the last byte is never written, so the voice stays terminated; a
  // longer name is cut to fit.
  std::strncpy(record.voice, values.voice.c_str(), sizeof record.voice - 1);
  record.rate = values.rate;
  record.pitch = values.pitch;
  return record;
}

std::string Failure(const char* what, int32_t code) {
  return std::string(what) + " " + device::TneLoader::ErrorText(code);
}

}  // namespace

std::vector<SpeechVoice> ParseVoiceList(const std::string& list) {
  std::vector<SpeechVoice> voices;
  std::istringstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t tab = line.find('\t');
    // Only the first tab splits the line. "en-us" and a tab with nothing after it has the tab at 5
    // and size 6, so 5 + 1 == 6 drops it.
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
    voices.push_back({line.substr(0, tab), line.substr(tab + 1)});
  }
  // Voices sharing a name are ordered by their identifier.
  std::stable_sort(voices.begin(), voices.end(), [](const SpeechVoice& a, const SpeechVoice& b) {
    return a.name != b.name ? a.name < b.name : a.voice < b.voice;
  });
  return voices;
}

std::string VoiceLabel(const SpeechVoice& voice) { return voice.name + ", " + voice.voice; }

int FindVoice(const std::vector<SpeechVoice>& voices, const std::string& voice) {
  for (size_t i = 0; i < voices.size(); ++i) {
    if (voices[i].voice == voice) return static_cast<int>(i);
  }
  return -1;
}

std::vector<SpeechVoice> TneSpeechEngine::Voices() { return ParseVoiceList(tne_.ListVoices()); }

std::string TneSpeechEngine::Read(SpeechSettingsValues& values) {
  ::TneSpeechSettings record{};
  record.structSize = sizeof record;
  // On failure the caller's values stay untouched.
  if (int32_t code = tne_.ReadSettings(record); code != TNE_OK) return Failure("The speech settings could not be read.", code);
  record.voice[sizeof record.voice - 1] = '\0';
  values.voice = record.voice;
  values.rate = record.rate;
  values.pitch = record.pitch;
  return {};
}

std::string TneSpeechEngine::Write(const SpeechSettingsValues& values) {
  if (int32_t code = tne_.WriteSettings(ToRecord(values)); code != TNE_OK)
    return Failure("The speech settings could not be saved.", code);
  return {};
}

std::string TneSpeechEngine::SpeakSample(const SpeechSettingsValues& values) {
  // The synthesiser speaks with the settings it applied, so the trial values
  // are applied for the sample and the saved ones put back afterwards.
  SpeechSettingsValues saved;
  if (std::string error = Read(saved); !error.empty()) return error;
  if (int32_t code = tne_.WriteSettings(ToRecord(values)); code != TNE_OK)
    return Failure("The sample could not be spoken.", code);
  const std::string wav = tempFolder_ + "/speech-sample.wav";
  int32_t code = tne_.OpenOutput(wav);
  if (code == TNE_OK) {
    code = tne_.Speak(kSpeechSample);
    // The output is closed even when speaking failed, and the earlier error is the one kept.
    int32_t closed = tne_.CloseOutput();
    if (code == TNE_OK) code = closed;
  }
  // Restoring comes before either error is returned, so a failed sample still puts the saved
  // settings back.
  int32_t restored = tne_.WriteSettings(ToRecord(saved));
  if (code != TNE_OK) return Failure("The sample could not be spoken.", code);
  if (restored != TNE_OK) return Failure("The speech settings could not be put back.", restored);
  // The wave already holds the trial voice, so playing it after the restore is fine.
  if (!murmex_ || murmex_->PlaySoundFile(wav.c_str(), 0) < 0) return "The sample could not be played.";
  return {};
}

}  // namespace app
