#pragma once
// Reads an audio file as interleaved float samples (-1 to 1), a block at a
// time, so that recordings of many hours never have to fit in memory.
// MPEG audio (.mp3, .mp2, .mpg, .mpga, .mpa) goes through mpg123 (gapless,
// sample-exact seeking), everything else (.wav and the other formats
// libsndfile knows) through libsndfile.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace audiotools {

class AudioDecoder {
 public:
  virtual ~AudioDecoder() = default;

  // Opens the file; nothing when it cannot be read or decoded.
  static std::unique_ptr<AudioDecoder> Open(const std::string& path);

  virtual int SampleRate() const = 0;
  virtual int Channels() const = 0;
  // Length in frames (one sample per channel); -1 when unknown. For MPEG
  // audio without a length tag this is an estimate from the file size.
  virtual int64_t LengthFrames() const = 0;
  // The length counted through the whole file where the header only gives an
  // estimate; -1 when unknown. Keeps the position; from then on LengthFrames
  // (and the end that Seek holds to) is the counted length too.
  virtual int64_t ExactLengthFrames() { return LengthFrames(); }
  // The bit rate of a compressed source in kbit/s (the average one of a
  // variable-rate MP3); 0 for uncompressed or unknown sources.
  virtual int BitrateKbps() const { return 0; }
  // Reads up to `frames` frames into `samples` (frames × channels floats);
  // the number read, 0 at the end or on a read error.
  virtual size_t Read(float* samples, size_t frames) = 0;
  // Moves to a frame (held within the file); false when it cannot.
  virtual bool Seek(int64_t frame) = 0;
  // The frame the next Read starts at.
  virtual int64_t Position() const = 0;
};

// True for the extensions of MPEG recordings (.mp3, .mp2, .mpg, .mpga), which
// the device library re-times; these and .mpa go through the MPEG decoder.
bool IsMpegAudioPath(const std::string& path);

}  // namespace audiotools
