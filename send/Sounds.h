#pragma once
// The program's sounds: every sound goes through here and is silent when the
// Sounds setting is off. The files lie in the program's Sounds folder and
// are played by the audio engine.
#include <functional>
#include <string>

namespace device {
class EngineBindings;
}

namespace send {

class Sounds {
 public:
  // `soundsOn` is the live setting; the engine may not be there (then nothing plays).
  Sounds(device::EngineBindings& engines, const long& soundsOn, std::string soundsFolder)
      : engines_(engines), soundsOn_(soundsOn), folder_(std::move(soundsFolder)) {}

  // Plays a file of the Sounds folder ("tube.wav"). Form 1 loads and starts
  // it (stopping the sound playing first when asked); form 0 plays it at
  // once, waiting for its end when asked. True when it started.
  bool PlaySound(const std::string& name, int form, bool stopFirst = false, bool wait = false);
  void StopSound();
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
  device::EngineBindings& engines_;
  const long& soundsOn_;
  std::string folder_;
  int lastTone_ = -1;
  Observer observer_;
};

}  // namespace send
