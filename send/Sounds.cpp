/*
 * Plays sound files from one folder through an engine fetched from engine_ at each use. Cues and
 * progress tones both end in PlaySound, which records what was started last; the other methods
 * read that record to decide whether there is anything to stop, wait for or leave playing. Until a
 * first sound has started, they leave the engine alone.
 */
#include "send/Sounds.h"

#include "device/EngineBindings.h"
#include "send/SendRules.h"

namespace send {

Sounds::Sounds(device::EngineBindings& engines, const long& soundsOn, std::string soundsFolder)
    : Sounds([&engines] { return engines.Murmex(); }, soundsOn, std::move(soundsFolder)) {}

bool Sounds::PlaySound(const std::string& name, int form, bool stopFirst, bool wait) {
  if (soundsOn_ && observer_) observer_(name, form, wait);
  // With the sounds off the audio engine is not even started.
  if (!soundsOn_) return false;
  MurmexEngine* engine = engine_();
  if (!engine) return false;
  started_ = true;
  lastStarted_ = name;
  toneSounding_ = false;
  engine->SetRate(100);
  std::string path = folder_ + "/" + name;
  if (form != 0) {
    if (stopFirst) StopSound();
    if (engine->LoadSound(path.c_str(), 0) < 0) return false;
    return engine->StartSound() >= 0;
  }
  return engine->PlaySoundFile(path.c_str(), wait ? -1 : 0) >= 0;
}

void Sounds::StopSound() {
  toneSounding_ = false;
  if (!soundsOn_ || !started_) return;  // nothing played: nothing to stop
  if (MurmexEngine* engine = engine_()) engine->StopSound();
}

bool Sounds::SoundActive(MurmexEngine& engine) const {
  uint32_t status = 0;
  return engine.GetStatus(&status) >= 0 && (status & MURMEX_STATUS_SOUND_ACTIVE) != 0;
}

bool Sounds::PlayCue(const std::string& name) {
  // Only the cue started last can hold itself back; a different name is played even while that one
  // sounds.
  MurmexEngine* engine = soundsOn_ && started_ ? engine_() : nullptr;
  if (engine && name == lastStarted_ && SoundActive(*engine)) return false;
  return PlaySound(name, 0);
}

void Sounds::WaitForSound() {
  if (!soundsOn_ || !started_) return;
  MurmexEngine* engine = engine_();
  if (!soundsOn_ || !engine) return;
  for (;;) {
    uint32_t status = 0;
    // A failed status query also ends the wait, or the loop might never finish.
    if (engine->GetStatus(&status) < 0 || (status & MURMEX_STATUS_SOUND_ACTIVE) == 0) return;
    engine->DoPendingWork();
  }
}

void Sounds::PlayProgressTone(int percent) {
  if (percent == -1) {
    // Only a tone is cut here: the cue of the file before goes on playing
    // while the next file starts.
    lastTone_ = -1;
    if (toneSounding_) StopSound();
    return;
  }
  if (!soundsOn_) return;
  int tone = ToneIndex(percent);
  // Events within one step stay silent: 0 to 12 percent all give tone 0, so only the first sounds.
  if (tone == lastTone_) return;
  lastTone_ = tone;
  PlaySound(std::string(kToneNames[tone]) + ".wav", 1);
  // Set after the call, because PlaySound clears it for every sound it starts.
  toneSounding_ = true;
}

void Sounds::DoPendingWork() {
  if (!started_) return;
  if (MurmexEngine* engine = engine_()) engine->DoPendingWork();
}

}  // namespace send
