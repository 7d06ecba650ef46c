#pragma once
// Shortens the pauses of a recording as it streams through: a pause (a run
// of 10 ms windows quieter than -40 dBFS) longer than the minimum keeps
// (100 - percent) % of its length, half from its start and half from its
// end; shorter pauses and everything else pass unchanged. Memory stays
// bounded however long a pause is.
#include <cstddef>
#include <deque>
#include <vector>

namespace audiotools {

class PauseCompressor {
 public:
  PauseCompressor(int sampleRate, int channels, int minPauseMs, int percent);

  // Takes interleaved frames and appends what is ready to `out`.
  void Process(const float* samples, size_t frames, std::vector<float>& out);
  // Ends the stream: appends everything still held.
  void Finish(std::vector<float>& out);

  static constexpr float kSilenceRms = 0.01f;  // -40 dBFS

 private:
  void TakeWindow(const float* window, size_t frames, std::vector<float>& out);
  void EmitPause(std::vector<float>& out);
  bool IsSilent(const float* window, size_t frames) const;

  int channels_;
  size_t windowFrames_;
  size_t minPauseFrames_;
  int percent_;
  size_t keepLimitFrames_;  // head and tail each hold at most this many frames

  std::vector<float> partial_;  // input not yet a whole window
  bool inPause_ = false;
  size_t pauseFrames_ = 0;
  std::vector<float> head_;                // first frames of the pause
  std::deque<std::vector<float>> tail_;    // last windows of the pause beyond the head
  size_t tailFrames_ = 0;
};

}  // namespace audiotools
