#include "send/Sounds.h"

#include "device/EngineBindings.h"
#include "send/SendRules.h"

namespace send {

bool Sounds::PlaySound(const std::string& name, int form, bool stopFirst, bool wait) {
  MurmexEngine* engine = engines_.Murmex();
  if (soundsOn_ && observer_) observer_(name, form, wait);
  if (!soundsOn_ || !engine) return false;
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
  if (MurmexEngine* engine = engines_.Murmex(); soundsOn_ && engine) engine->StopSound();
}

void Sounds::WaitForSound() {
  MurmexEngine* engine = engines_.Murmex();
  if (!soundsOn_ || !engine) return;
  for (;;) {
    uint32_t status = 0;
    if (engine->GetStatus(&status) < 0 || (status & MURMEX_STATUS_SOUND_ACTIVE) == 0) return;
    engine->DoPendingWork();
  }
}

void Sounds::PlayProgressTone(int percent) {
  if (percent == -1) {
    lastTone_ = -1;
    StopSound();
    return;
  }
  if (!soundsOn_) return;
  int tone = ToneIndex(percent);
  if (tone == lastTone_) return;
  lastTone_ = tone;
  PlaySound(std::string(kToneNames[tone]) + ".wav", 1);
}

void Sounds::DoPendingWork() {
  if (MurmexEngine* engine = engines_.Murmex()) engine->DoPendingWork();
}

}  // namespace send
