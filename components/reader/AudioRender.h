#pragma once
// Turning the book's timeline into MP3 at the reader's fixed format: a
// streaming reader of the timeline as mono samples at the output rate, the
// encoder, and the writer of a range of whole frames.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "MonoAudioFile.h"
#include "Timeline.h"

struct syn123_struct;
struct lame_global_struct;

namespace reader {

// Reads the clips one after the other as mono float samples at kOutputRate.
// Each clip gives exactly its length: audio that ends early is followed by
// silence, and the samples after the last clip are silence too.
class TimelineReader {
 public:
  explicit TimelineReader(const std::vector<TimedClip>& clips);
  ~TimelineReader();
  TimelineReader(const TimelineReader&) = delete;
  TimelineReader& operator=(const TimelineReader&) = delete;

  void Seek(uint64_t sample);
  bool Read(float* out, size_t count, std::string& error);

 private:
  bool StartClip(std::string& error);
  bool ContinuesInSameFile(size_t next) const;
  bool Fill(std::string& error);
  uint64_t SourceSample(double seconds) const;

  const std::vector<TimedClip>& clips_;
  size_t clip_ = 0;
  uint64_t inClip_ = 0;     // output samples of the current clip already given
  bool started_ = false;    // the decoder stands in the current clip
  MonoAudioFile decoder_;
  uint64_t sourceEnd_ = 0;  // file sample where the current clip ends
  bool sourceDone_ = false;
  std::vector<float> carry_;  // resampled samples not yet given
  size_t carryPos_ = 0;
  std::vector<float> input_;
  std::vector<float> resampled_;
  syn123_struct* resampler_ = nullptr;
  long resamplerRate_ = 0;
};

class Mp3Encoder {
 public:
  Mp3Encoder() = default;
  ~Mp3Encoder();
  Mp3Encoder(const Mp3Encoder&) = delete;
  Mp3Encoder& operator=(const Mp3Encoder&) = delete;

  bool Start(std::string& error);
  // Appends the encoded bytes to `out`.
  bool Encode(const float* samples, size_t count, std::vector<uint8_t>& out);
  bool Flush(std::vector<uint8_t>& out);

 private:
  lame_global_struct* lame_ = nullptr;
};

// Length in bytes of the MPEG audio frame whose header starts at `header`
// (4 bytes), or 0 when it is not a layer III frame header.
size_t Mp3FrameLength(const uint8_t* header);

// Writes `frameCount` frames of the book's MP3 stream, starting at frame
// `startFrame`, to `out`. Frame k of the stream covers the timeline from
// sample k * 576 - kStreamDelay, so consecutive ranges join without a gap.
bool WriteStreamFrames(const std::vector<TimedClip>& clips, uint64_t total, uint64_t startFrame,
                       uint64_t frameCount, std::FILE* out, std::string& error);

// Encodes all of the clips into `out` (the title audio).
bool WriteWholeClips(const std::vector<TimedClip>& clips, std::FILE* out, std::string& error);

}  // namespace reader
