#pragma once
// The program's sounds: every sound goes through here and is silent when the
// Sounds setting is off. The files lie in the program's Sounds folder and
// are played by the audio engine.
#include <functional>
#include <string>

class MurmexEngine;

namespace device {
class EngineBindings;
}

namespace send {

class Sounds {
 public:
  // `soundsOn` is the live setting; the engine may not be there (then nothing plays).
  using EngineSource = std::function<MurmexEngine*()>;
  Sounds(EngineSource engine, const long& soundsOn, std::string soundsFolder)
      : engine_(std::move(engine)), soundsOn_(soundsOn), folder_(std::move(soundsFolder)) {}
  Sounds(device::EngineBindings& engines, const long& soundsOn, std::string soundsFolder);

  // Plays a file of the Sounds folder ("tube.wav"). Form 1 loads and starts
  // it (stopping the sound playing first when asked); form 0 plays it at
  // once, waiting for its end when asked. True when it started.
  bool PlaySound(const std::string& name, int form, bool stopFirst = false, bool wait = false);
  void StopSound();
  // A cue that tells how the work goes ("tube.wav" after each file): started
  // without waiting, and not started again while the same cue still plays,
  // so cues never pace the work nor pile up. True when it started.
  bool PlayCue(const std::string& name);
  // Returns when the sound playing has ended.
  void WaitForSound();
  // The rising tones of a file's progress; -1 forgets the last tone and stops.
  void PlayProgressTone(int percent);
  // Lets the engine do its pending work.
  void DoPendingWork();

  const std::string& Folder() const { return folder_; }
  // Told of every sound started while the Sounds setting is on (name, form,
  // wait), whether or not an engine plays it; tests listen here.
  using Observer = std::function<void(const std::string&, int, bool)>;
  void SetObserver(Observer observer) { observer_ = std::move(observer); }

 private:
  bool SoundActive(MurmexEngine& engine) const;

  EngineSource engine_;
  const long& soundsOn_;
  std::string folder_;
  int lastTone_ = -1;
  std::string lastStarted_;    // the name of the sound started last
  bool toneSounding_ = false;  // the sound started last is a progress tone
  bool started_ = false;       // a sound was started: the engine runs
  Observer observer_;
};

}  // namespace send
