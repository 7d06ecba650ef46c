/*
 * Cuts the stream into short windows and holds back the silent ones until the pause ends. Process
 * feeds whole windows to TakeWindow, which copies a loud one straight to the output and stores a
 * silent one in head_ and tail_; EmitPause then writes the pause, shortened if it is long enough,
 * and resets that state. Finish must come last, or a pending pause and a partial window are lost.
 */
#include "components/audiotools/PauseCompressor.h"

#include <algorithm>
#include <cmath>

namespace audiotools {

PauseCompressor::PauseCompressor(int sampleRate, int channels, int minPauseMs, int percent)
    : channels_(std::max(channels, 1)),
      windowFrames_(std::max<size_t>(static_cast<size_t>(sampleRate) / 100, 1)),
      minPauseFrames_(static_cast<size_t>(sampleRate) * static_cast<size_t>(std::max(minPauseMs, 0)) / 1000),
      percent_(std::clamp(percent, 0, 100)),
      keepLimitFrames_(static_cast<size_t>(sampleRate) * 30) {}

bool PauseCompressor::IsSilent(const float* window, size_t frames) const {
  const size_t count = frames * static_cast<size_t>(channels_);
  if (count == 0) return true;
  double sum = 0;
  for (size_t i = 0; i < count; ++i) sum += static_cast<double>(window[i]) * window[i];
  return std::sqrt(sum / static_cast<double>(count)) < kSilenceRms;
}

void PauseCompressor::Process(const float* samples, size_t frames, std::vector<float>& out) {
  const size_t ch = static_cast<size_t>(channels_);
  size_t at = 0;
  if (!partial_.empty()) {
    size_t need = windowFrames_ - partial_.size() / ch;
    size_t take = std::min(need, frames);
    partial_.insert(partial_.end(), samples, samples + take * ch);
    at = take;
    if (partial_.size() / ch < windowFrames_) return;
    TakeWindow(partial_.data(), windowFrames_, out);
    partial_.clear();
  }
  while (frames - at >= windowFrames_) {
    TakeWindow(samples + at * ch, windowFrames_, out);
    at += windowFrames_;
  }
  // Fewer than windowFrames_ frames remain and partial_ is empty here, so it never holds a whole
  // window between calls.
  partial_.insert(partial_.end(), samples + at * ch, samples + frames * ch);
}

void PauseCompressor::Finish(std::vector<float>& out) {
  const size_t ch = static_cast<size_t>(channels_);
  if (!partial_.empty()) TakeWindow(partial_.data(), partial_.size() / ch, out);
  partial_.clear();
  if (inPause_) EmitPause(out);
}

void PauseCompressor::TakeWindow(const float* window, size_t frames, std::vector<float>& out) {
  const size_t ch = static_cast<size_t>(channels_);
  if (!IsSilent(window, frames)) {
    // The held pause comes before this window in time, so it must be written first.
    if (inPause_) EmitPause(out);
    out.insert(out.end(), window, window + frames * ch);
    return;
  }
  inPause_ = true;
  pauseFrames_ += frames;
  // The head fills first; a window that crosses its limit is split and the rest starts the tail.
  size_t headRoom = keepLimitFrames_ - std::min(keepLimitFrames_, head_.size() / ch);
  size_t toHead = std::min(headRoom, frames);
  head_.insert(head_.end(), window, window + toHead * ch);
  if (toHead < frames) {
    tail_.emplace_back(window + toHead * ch, window + frames * ch);
    tailFrames_ += frames - toHead;
    // The oldest window goes only if the others still cover the limit. At 44100 Hz that is 1323000
    // frames, or 3000 windows of 441; the 3001st pushes out the first.
    while (!tail_.empty() && tailFrames_ - tail_.front().size() / ch >= keepLimitFrames_) {
      tailFrames_ -= tail_.front().size() / ch;
      tail_.pop_front();
    }
  }
}

void PauseCompressor::EmitPause(std::vector<float>& out) {
  const size_t ch = static_cast<size_t>(channels_);
  const size_t length = pauseFrames_;
  const size_t headFrames = head_.size() / ch;
  // Frame i of the pause: from the head, from the tail, or dropped silence.
  std::vector<float> tailFlat;
  for (const auto& w : tail_) tailFlat.insert(tailFlat.end(), w.begin(), w.end());
  auto appendRange = [&](size_t from, size_t to) {
    // While nothing has been dropped, tailStart equals the head's length and the zero branch is
    // not reached.
    const size_t tailStart = length - tailFrames_;
    for (size_t i = from; i < to; ++i) {
      if (i < headFrames) {
        out.insert(out.end(), head_.begin() + i * ch, head_.begin() + (i + 1) * ch);
      } else if (i >= tailStart) {
        size_t t = i - tailStart;
        out.insert(out.end(), tailFlat.begin() + t * ch, tailFlat.begin() + (t + 1) * ch);
      } else {
        out.insert(out.end(), ch, 0.0f);
      }
    }
  };
  if (length <= minPauseFrames_) {
    appendRange(0, length);
  } else {
    // For 88200 frames and percent 50, keep is 44100: frames 0 to 22049 and 66150 to 88199 are
    // written. An odd keep gives its extra frame to the end part.
    size_t keep = length * static_cast<size_t>(100 - percent_) / 100;
    size_t first = keep / 2;
    appendRange(0, first);
    appendRange(length - (keep - first), length);
  }
  inPause_ = false;
  pauseFrames_ = 0;
  head_.clear();
  tail_.clear();
  tailFrames_ = 0;
}

}  // namespace audiotools
