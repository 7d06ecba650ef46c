#pragma once
// Reads an audio file as interleaved float samples (-1 to 1), a block at a
// time, so that recordings of many hours never have to fit in memory.
// MPEG audio (.mp3, .mp2, .mpg) goes through mpg123, everything else
// (.wav and the other formats libsndfile knows) through libsndfile.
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
  // Length in frames (one sample per channel); -1 when unknown.
  virtual int64_t LengthFrames() const = 0;
  // Reads up to `frames` frames into `samples` (frames × channels floats);
  // the number read, 0 at the end or on a read error.
  virtual size_t Read(float* samples, size_t frames) = 0;
  // Moves to a frame (held within the file); false when it cannot.
  virtual bool Seek(int64_t frame) = 0;
  // The frame the next Read starts at.
  virtual int64_t Position() const = 0;
};

// True for the extensions that go through the MPEG decoder.
bool IsMpegAudioPath(const std::string& path);

}  // namespace audiotools
