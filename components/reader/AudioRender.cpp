/*
 * Renders a list of timed clips into constant-size MP3 frames. WriteStreamFrames drives a pull
 * loop: TimelineReader decodes and resamples samples from the clips, Mp3Encoder appends bytes to a
 * shared buffer, and FrameWriter cuts whole frames from its front and drops the warm-up ones. The
 * loop stops once the wanted frames are written, and flushes the encoder only if input ran out
 * first. TimelineReader has to be placed with Seek before the first Read when the range does not
 * begin at sample 0, and Mp3Encoder needs a successful Start before Encode or Flush.
 */
#include "AudioRender.h"

#include <lame/lame.h>
#include <syn123.h>

#include <algorithm>

#include "AudioFormat.h"

namespace reader {
namespace {
constexpr size_t kChunk = 8192;
}  // namespace

// Only a reference to the vector is kept, so the caller's clips must outlive the reader and stay
// unchanged.
TimelineReader::TimelineReader(const std::vector<TimedClip>& clips) : clips_(clips) {}

TimelineReader::~TimelineReader() {
  if (resampler_) syn123_del(resampler_);
}

// Only records the place; the file is opened and positioned by StartClip on the next Read. The
// clips must be sorted by start and lie back to back, because Read walks from one to the next
// without looking at their starts.
void TimelineReader::Seek(uint64_t sample) {
  started_ = false;
  carry_.clear();
  carryPos_ = 0;
  auto after = std::upper_bound(clips_.begin(), clips_.end(), sample,
                                [](uint64_t s, const TimedClip& c) { return s < c.start; });
  // upper_bound gives the first clip that starts after the sample, so the one before it holds the
  // sample. With starts 0 and 24000, sample 30000 gives clip 1 and inClip_ 6000.
  clip_ = after == clips_.begin() ? 0 : static_cast<size_t>(after - clips_.begin()) - 1;
  if (clip_ < clips_.size() && sample >= clips_[clip_].start + clips_[clip_].length) {
    // Past the last clip: only silence follows.
    clip_ = clips_.size();
    inClip_ = 0;
    return;
  }
  inClip_ = clip_ < clips_.size() ? sample - clips_[clip_].start : 0;
}

uint64_t TimelineReader::SourceSample(double seconds) const {
  return seconds <= 0 ? 0 : static_cast<uint64_t>(seconds * decoder_.Rate() + 0.5);
}

// Puts the decoder at inClip_ within the current clip. started_ is set only at the very end, so
// after a failure the next Read tries again from here.
bool TimelineReader::StartClip(std::string& error) {
  const TimedClip& clip = clips_[clip_];
  // The same file stays open across clips; only the position changes.
  if (decoder_.Path() != clip.clip.file && !decoder_.Open(clip.clip.file, error)) return false;
  // inClip_ counts output samples and must be scaled to the file's rate: 12000 output samples of a
  // 44100 Hz file are 12000 * 44100 / 24000 = 22050 file samples.
  uint64_t offset = inClip_ * static_cast<uint64_t>(decoder_.Rate()) / kOutputRate;
  uint64_t first = SourceSample(clip.clip.begin) + offset;
  if (!decoder_.Seek(first)) {
    error = "Cannot find the audio at " + std::to_string(clip.clip.begin) + " s in " + clip.clip.file + ".";
    return false;
  }
  // With an open end the limit can never be reached, so the clip's audio stops when the decoder
  // returns nothing.
  sourceEnd_ = clip.clip.end < 0 ? UINT64_MAX : SourceSample(clip.clip.end);
  sourceDone_ = false;
  carry_.clear();
  carryPos_ = 0;
  // A file already at the output rate bypasses the resampler, and setup is repeated only when the
  // source rate differs from the one last set up.
  if (decoder_.Rate() != kOutputRate && resamplerRate_ != decoder_.Rate()) {
    if (!resampler_) {
      int status = 0;
      resampler_ = syn123_new(kOutputRate, 1, MPG123_ENC_FLOAT_32, 0, &status);
    }
    if (!resampler_ || syn123_setup_resample(resampler_, decoder_.Rate(), kOutputRate, 1, 0, 0) != SYN123_OK) {
      error = "Cannot convert the sample rate of " + clip.clip.file + ".";
      return false;
    }
    resamplerRate_ = decoder_.Rate();
  }
  started_ = true;
  return true;
}

// Tells whether the next clip goes on exactly where this one ends, so that decoding can run
// through the boundary without a seek. The times are compared as rounded file samples, so a tiny
// difference in seconds does not count: at 44100 Hz, 1.0 and 1.000005 both give 44100.
bool TimelineReader::ContinuesInSameFile(size_t next) const {
  if (next >= clips_.size() || !started_) return false;
  const AudioClip& a = clips_[next - 1].clip;
  const AudioClip& b = clips_[next].clip;
  return a.file == b.file && a.end >= 0 && SourceSample(a.end) == SourceSample(b.begin);
}

// Decodes one chunk up to sourceEnd_ and appends it to carry_ at the output rate. Reaching the
// clip's end, the file's end or a decode error all just set sourceDone_, and Read then fills up
// with silence.
bool TimelineReader::Fill(std::string& /*error*/) {
  uint64_t position = decoder_.Position();
  size_t want = position >= sourceEnd_ ? 0 : static_cast<size_t>(std::min<uint64_t>(kChunk, sourceEnd_ - position));
  input_.resize(kChunk);
  size_t got = want ? decoder_.Read(input_.data(), want) : 0;
  if (got == 0) {
    sourceDone_ = true;
    return true;
  }
  // Samples already given are dropped before new ones are added, which keeps carry_ from growing
  // over a long clip.
  if (carryPos_ > 0) {
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(carryPos_));
    carryPos_ = 0;
  }
  if (decoder_.Rate() == kOutputRate) {
    carry_.insert(carry_.end(), input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(got));
  } else {
    // The 16 extra places are headroom over the predicted count; only the samples really made are
    // appended below.
    resampled_.resize(syn123_resample_count(decoder_.Rate(), kOutputRate, got) + 16);
    size_t made = syn123_resample(resampler_, resampled_.data(), input_.data(), got);
    carry_.insert(carry_.end(), resampled_.begin(), resampled_.begin() + static_cast<std::ptrdiff_t>(made));
  }
  return true;
}

// Gives exactly `count` samples on success, crossing clip boundaries as needed. On failure `out`
// may be partly written.
bool TimelineReader::Read(float* out, size_t count, std::string& error) {
  while (count > 0) {
    if (clip_ >= clips_.size()) {
      std::fill(out, out + count, 0.0f);
      return true;
    }
    const TimedClip& clip = clips_[clip_];
    if (inClip_ >= clip.length) {
      size_t next = clip_ + 1;
      bool keep = ContinuesInSameFile(next);
      clip_ = next;
      inClip_ = 0;
      // For a continuing clip carry_ is left alone, since samples decoded beyond the old clip's
      // length are the start of the new one. Otherwise StartClip clears it.
      if (keep && clip_ < clips_.size()) {
        sourceEnd_ = clips_[clip_].clip.end < 0 ? UINT64_MAX : SourceSample(clips_[clip_].clip.end);
        sourceDone_ = false;
      } else {
        started_ = false;
      }
      continue;
    }
    if (!started_ && !StartClip(error)) return false;
    // A pass never goes beyond the current clip, so the change of clip is handled only at the top
    // of the loop.
    size_t take = static_cast<size_t>(std::min<uint64_t>(count, clip.length - inClip_));
    while (carry_.size() - carryPos_ < take && !sourceDone_) {
      if (!Fill(error)) return false;
    }
    size_t available = std::min(take, carry_.size() - carryPos_);
    std::copy(carry_.begin() + static_cast<std::ptrdiff_t>(carryPos_),
              carry_.begin() + static_cast<std::ptrdiff_t>(carryPos_ + available), out);
    std::fill(out + available, out + take, 0.0f);  // the file ended before the clip did
    carryPos_ += available;
    out += take;
    count -= take;
    inClip_ += take;
  }
  return true;
}

Mp3Encoder::~Mp3Encoder() {
  if (lame_) lame_close(lame_);
}

bool Mp3Encoder::Start(std::string& error) {
  lame_ = lame_init();
  if (!lame_) {
    error = "The MP3 encoder cannot start.";
    return false;
  }
  // These settings must all be made before lame_init_params, which checks them and prepares the
  // encoder.
  lame_set_num_channels(lame_, 1);
  lame_set_in_samplerate(lame_, kOutputRate);
  lame_set_out_samplerate(lame_, kOutputRate);
  lame_set_mode(lame_, MONO);
  lame_set_VBR(lame_, vbr_off);
  lame_set_brate(lame_, kBitrateKbps);
  // Every frame stands on its own (no bit reservoir) and there is no tag
  // frame, so the stream can be cut at any frame.
  lame_set_disable_reservoir(lame_, 1);
  lame_set_bWriteVbrTag(lame_, 0);
  lame_set_write_id3tag_automatic(lame_, 0);
  lame_set_quality(lame_, 5);
  if (lame_init_params(lame_) < 0) {
    error = "The MP3 encoder refused its settings.";
    return false;
  }
  return true;
}

// May add no bytes at all, because LAME holds samples back until a frame is complete. With one
// input channel the second pointer carries no audio of its own.
bool Mp3Encoder::Encode(const float* samples, size_t count, std::vector<uint8_t>& out) {
  // LAME's documented worst case is 1.25 times the sample count plus 7200 bytes: 8192 samples need
  // 17440.
  size_t capacity = count + count / 4 + 7200;
  size_t old = out.size();
  out.resize(old + capacity);
  int made = lame_encode_buffer_ieee_float(lame_, samples, samples, static_cast<int>(count),
                                           out.data() + old, static_cast<int>(capacity));
  // Shrinks the buffer to what was written; after an error, which LAME reports as a negative
  // count, `out` has its old length again.
  out.resize(old + (made > 0 ? static_cast<size_t>(made) : 0));
  return made >= 0;
}

bool Mp3Encoder::Flush(std::vector<uint8_t>& out) {
  size_t old = out.size();
  // LAME asks for at least 7200 bytes of room when flushing its last frames.
  out.resize(old + 7200);
  int made = lame_encode_flush(lame_, out.data() + old, 7200);
  out.resize(old + (made > 0 ? static_cast<size_t>(made) : 0));
  return made >= 0;
}

size_t Mp3FrameLength(const uint8_t* h) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  int version = (h[1] >> 3) & 3;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer = (h[1] >> 1) & 3;    // 1 layer III
  int bitrateIndex = h[2] >> 4;
  int rateIndex = (h[2] >> 2) & 3;
  int padding = (h[2] >> 1) & 1;
  // Reserved values are refused, and so is bitrate index 0, the free format, whose frame length
  // cannot be computed from the header.
  if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
  static const int kMpeg1[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const int kMpeg2[] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const int kRates[] = {44100, 48000, 32000};
  int rate = kRates[rateIndex] / (version == 3 ? 1 : version == 2 ? 2 : 4);
  int kbps = version == 3 ? kMpeg1[bitrateIndex] : kMpeg2[bitrateIndex];
  // The factor is samples per frame divided by 8 bits: 1152 / 8 for MPEG-1, 576 / 8 for the lower
  // rates. The reader's own format gives 72 * 48 * 1000 / 24000 = 144 bytes.
  int factor = version == 3 ? 144 : 72;
  return static_cast<size_t>(factor * kbps * 1000 / rate + padding);
}

namespace {

// Cuts the encoder's output into frames and writes those from `skip` on,
// up to `limit` frames.
class FrameWriter {
 public:
  FrameWriter(std::FILE* out, uint64_t skip, uint64_t limit) : out_(out), skip_(skip), limit_(limit) {}

  // Removes the whole frames from the front of `bytes` and leaves a partial one there, so the same
  // vector must be passed again after the encoder has appended to it.
  bool Take(std::vector<uint8_t>& bytes, std::string& error) {
    size_t offset = 0;
    while (bytes.size() - offset >= 4 && written_ < limit_) {
      size_t length = Mp3FrameLength(bytes.data() + offset);
      if (length == 0) {
        error = "The MP3 encoder wrote an unexpected stream.";
        return false;
      }
      if (bytes.size() - offset < length) break;
      // Skipped frames are still measured and counted, as their lengths are needed to find the
      // next header.
      if (seen_ >= skip_) {
        if (std::fwrite(bytes.data() + offset, 1, length, out_) != length) {
          error = "Cannot write the MP3 file.";
          return false;
        }
        ++written_;
      }
      ++seen_;
      offset += length;
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  bool Done() const { return written_ >= limit_; }

 private:
  std::FILE* out_;
  uint64_t skip_;
  uint64_t limit_;
  uint64_t seen_ = 0;
  uint64_t written_ = 0;
};

}  // namespace

bool WriteStreamFrames(const std::vector<TimedClip>& clips, uint64_t total, uint64_t startFrame,
                       uint64_t frameCount, std::FILE* out, std::string& error) {
  // Start two frames early so that the encoder's delay is over, and its
  // analysis has settled, by the first frame that is kept.
  uint64_t warmUp = std::min<uint64_t>(2, startFrame);
  // For startFrame 10 feeding begins at frame 8, sample 4608. The encoder's third frame is then
  // frame 10 of the stream and the first one kept.
  uint64_t position = (startFrame - warmUp) * kSamplesPerFrame;
  // Past the end of the book only silence is fed, and only as long as frames are missing.
  uint64_t feedLimit = std::max(total, position) + (frameCount + warmUp + 4) * kSamplesPerFrame;

  TimelineReader reader(clips);
  reader.Seek(position);
  Mp3Encoder encoder;
  if (!encoder.Start(error)) return false;
  FrameWriter writer(out, warmUp, frameCount);
  std::vector<float> samples(kChunk);
  std::vector<uint8_t> bytes;
  while (!writer.Done() && position < feedLimit) {
    size_t count = static_cast<size_t>(std::min<uint64_t>(kChunk, feedLimit - position));
    if (position < total) count = static_cast<size_t>(std::min<uint64_t>(count, total - position));
    if (!reader.Read(samples.data(), count, error)) return false;
    if (!encoder.Encode(samples.data(), count, bytes)) {
      error = "The MP3 encoder failed.";
      return false;
    }
    position += count;
    if (!writer.Take(bytes, error)) return false;
  }
  // All the input has been fed and frames are still missing, so the encoder is made to give out
  // what it holds.
  if (!writer.Done()) {
    if (!encoder.Flush(bytes) || !writer.Take(bytes, error)) {
      // Take sets its own message, while Flush sets none.
      if (error.empty()) error = "The MP3 encoder failed.";
      return false;
    }
  }
  if (!writer.Done()) {
    error = "The MP3 encoder did not give the whole range.";
    return false;
  }
  return true;
}

bool WriteWholeClips(const std::vector<TimedClip>& clips, std::FILE* out, std::string& error) {
  uint64_t total = clips.empty() ? 0 : clips.back().start + clips.back().length;
  // Rounds up so that the last samples get through the encoder's delay. For a total of 24000 this
  // is 25680 / 576 = 44 frames, which reach sample 44 * 576 - 1105 = 24239; 43 would stop at
  // 23663.
  uint64_t frames = (total + kStreamDelay + kSamplesPerFrame - 1) / kSamplesPerFrame;
  return WriteStreamFrames(clips, total, 0, frames, out, error);
}

}  // namespace reader
