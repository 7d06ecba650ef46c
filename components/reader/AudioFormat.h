#pragma once
// The one MP3 format the reader writes. At 24 kHz and 48 kbit/s an MPEG-2
// layer III frame is exactly 144 bytes (576 samples, 24 ms) and never padded,
// so a position in samples turns into an exact byte position.
#include <cstdint>

namespace reader {

constexpr long kOutputRate = 24000;
constexpr int kBitrateKbps = 48;
constexpr uint64_t kSamplesPerFrame = 576;
constexpr uint64_t kFrameBytes = 144;
// Samples the encoder puts before the audio (its own delay plus the decoder's
// filter delay): frame k of a stream covers samples from k * 576 - kStreamDelay.
constexpr uint64_t kStreamDelay = 576 + 529;
// The channel code of the navigation file's "mp3.mode" line for one channel.
constexpr int kMonoModeCode = 4;

// Output samples of a time in seconds at the output rate, rounded.
inline uint64_t SecondsToSamples(double seconds) {
  return seconds <= 0 ? 0 : static_cast<uint64_t>(seconds * kOutputRate + 0.5);
}

}  // namespace reader
