// Playback speed: the audio engine's rate follows the time compression
// settings, and the speed keys change them.
#include "app/CQLUI.h"
#include "resources/ids.h"
#include "send/AudioOptions.h"

namespace app {

void CQLUI::ApplyPlaybackRate() {
  MurmexEngine* engine = AudioEngine();
  if (!engine) return;
  engine->SetRate(send::PlaybackRateFor(settings_.TSM, settings_.TSMScale, settings_.NotSpokenWord));
}

void CQLUI::OnSpeedKey(int command) {
  send::SpeedKey key = command == res::ID_FASTER   ? send::SpeedKey::Faster
                       : command == res::ID_SLOWER ? send::SpeedKey::Slower
                                                   : send::SpeedKey::Normal;
  send::SpeedChange change = send::ApplySpeedKey(key, settings_.TSM, settings_.TSMScale, settings_.NotSpokenWord);
  if (change.beep) {
    prompter_.Beep();
    return;
  }
  if (change.rate >= 0) {
    if (MurmexEngine* engine = AudioEngine()) engine->SetRate(change.rate);
  }
  settings_.TSM = change.TSM;
  settings_.TSMScale = change.TSMScale;
}

}  // namespace app
