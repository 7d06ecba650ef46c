#pragma once
// One playing file: decoder → tempo (SoundTouch, pitch kept) → conversion
// to the output's rate and channels (SDL audio stream). Called with the
// output locked; Render runs on the output thread.
#include <SDL2/SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/audiotools/AudioDecoder.h"

namespace soundtouch {
class SoundTouch;
}

namespace murmex {

class Voice {
 public:
  // Opens a file for an output of that rate and channel count (float samples).
  static std::unique_ptr<Voice> Open(const std::string& path, int outputRate, int outputChannels);
  ~Voice();
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;

  // Adds up to `frames` output frames into `mix`; the number added. Fewer
  // than asked means the file has ended.
  size_t Render(float* mix, size_t frames);
  bool Ended() const { return ended_; }

  // Tempo 1.0 is normal speed; takes effect with the next block.
  void SetTempo(double tempo) { wantedTempo_ = tempo; }
  // Moves within the file and drops what was buffered.
  bool SeekMs(int64_t ms);
  int64_t PositionMs() const;
  int64_t LengthMs() const;

 private:
  Voice() = default;
  void Refill(size_t wantedBytes);
  void Feed(const float* samples, size_t frames);
  void ApplyTempo();

  std::unique_ptr<audiotools::AudioDecoder> decoder_;
  std::unique_ptr<soundtouch::SoundTouch> stretch_;
  SDL_AudioStream* stream_ = nullptr;
  int outputChannels_ = 0;
  double tempo_ = 1.0;
  double wantedTempo_ = 1.0;
  bool sourceDone_ = false;
  bool ended_ = false;
  std::vector<float> block_;
  std::vector<float> stretched_;
  std::vector<float> rendered_;
};

}  // namespace murmex
