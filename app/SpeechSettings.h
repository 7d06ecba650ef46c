#pragma once
// The speech synthesiser's own settings (voice, rate, pitch) as the speech
// settings dialog edits them: the installed voices, the limits, and a sample
// spoken with settings not yet saved.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "device/TneContract.h"

class MurmexEngine;
namespace device {
class TneLoader;
}  // namespace device

namespace app {

struct SpeechVoice {
  std::string voice;  // what the synthesiser calls it: "en-us"
  std::string name;   // what a person calls it: "English (America)"
  bool operator==(const SpeechVoice&) const = default;
};

struct SpeechSettingsValues {
  std::string voice = TNE_VOICE_DEFAULT;
  int rate = TNE_RATE_DEFAULT;    // words per minute
  int pitch = TNE_PITCH_DEFAULT;  // 0 to 100
  bool operator==(const SpeechSettingsValues&) const = default;
};

inline constexpr char kSpeechSettingsCaption[] = "Synthesized Speech Options";
inline constexpr char kSpeechSample[] = "This is how the Quillet Transfer voice sounds with these settings.";

// The synthesiser's voice list ("<voice>\t<name>" a line), sorted by name;
// lines without both parts are left out.
std::vector<SpeechVoice> ParseVoiceList(const std::string& list);
// How a voice is shown in the list: "English (America), en-us".
std::string VoiceLabel(const SpeechVoice& voice);
// The voice's place in the list; -1 when it is not installed.
int FindVoice(const std::vector<SpeechVoice>& voices, const std::string& voice);

// What the dialog asks of the synthesiser. Failures come back as the words
// to show; empty means it worked.
class SpeechSettingsEngine {
 public:
  virtual ~SpeechSettingsEngine() = default;
  virtual std::vector<SpeechVoice> Voices() = 0;
  virtual std::string Read(SpeechSettingsValues& values) = 0;
  // Checks, applies and saves.
  virtual std::string Write(const SpeechSettingsValues& values) = 0;
  // Speaks the sample with `values` and plays it; the saved settings are
  // left as they were.
  virtual std::string SpeakSample(const SpeechSettingsValues& values) = 0;
};

// The engine over TNE's operation 5, speaking the sample into a wave file in
// `tempFolder` that the audio engine plays.
class TneSpeechEngine : public SpeechSettingsEngine {
 public:
  TneSpeechEngine(const device::TneLoader& tne, MurmexEngine* murmex, std::string tempFolder)
      : tne_(tne), murmex_(murmex), tempFolder_(std::move(tempFolder)) {}
  std::vector<SpeechVoice> Voices() override;
  std::string Read(SpeechSettingsValues& values) override;
  std::string Write(const SpeechSettingsValues& values) override;
  std::string SpeakSample(const SpeechSettingsValues& values) override;

 private:
  const device::TneLoader& tne_;
  MurmexEngine* murmex_;
  std::string tempFolder_;
};

}  // namespace app
