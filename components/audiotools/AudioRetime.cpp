/*
 * Turns a recording into an MP3, block by block, optionally with shorter pauses and a changed
 * tempo. RetimeToMp3 runs the chain: decoder, reduction to two channels, pause compressor,
 * SoundTouch, encoder; the pause and tempo stages exist only when the options ask for them. Both
 * may hold samples back, so after the last block they must be emptied in that same order before
 * the encoder is finished. EncodeToMp3 is the same chain with neither stage.
 */
#include "components/audiotools/AudioRetime.h"

#include <lame/lame.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "components/audiotools/AudioDecoder.h"
#include "components/audiotools/Mp3Encoder.h"
#include "components/audiotools/PauseCompressor.h"

namespace audiotools {
namespace {

constexpr size_t kBlockFrames = 4096;

// Keeps at most two channels: the encoder takes mono or stereo.
void ReduceChannels(std::vector<float>& samples, size_t frames, int from) {
  if (from <= 2) return;
  // Working in place is possible because a frame never moves forward: with six channels, frame 1
  // goes from samples 6 and 7 to 2 and 3, which have already been read.
  for (size_t f = 0; f < frames; ++f) {
    samples[f * 2] = samples[f * static_cast<size_t>(from)];
    samples[f * 2 + 1] = samples[f * static_cast<size_t>(from) + 1];
  }
  samples.resize(frames * 2);
}

// Thins out the progress calls: after each report the next one waits until another step of frames
// is done. It holds a reference to the callback, which must outlive it.
class ProgressGate {
 public:
  ProgressGate(const AudioProgress& progress, int64_t total)
      : progress_(progress), total_(total > 0 ? static_cast<uint64_t>(total) : 0) {
    // A total of 88,200,000 frames gives steps of 441,000; short or unknown lengths use 44,100.
    step_ = std::max<uint64_t>(total_ / 200, 44100);
  }
  // False when the caller asked to stop.
  bool Report(uint64_t done, bool last = false) {
    if (!progress_) return true;
    if (!last && done < next_) return true;
    next_ = done + step_;
    return progress_(done, total_);
  }

 private:
  const AudioProgress& progress_;
  uint64_t total_;
  uint64_t step_;
  uint64_t next_ = 0;
};

// The bit rate of the MP3 that is written: the one asked for, else the
// source's own (so re-timed audio is never larger per second than what came
// in), else 64 kbit/s for mono and 128 for stereo; never above the source's,
// and one that MPEG layer III has at this sample rate (rounded down).
int EncoderBitrate(int requested, int sourceKbps, int rate, int channels) {
  int target = requested > 0 ? requested : sourceKbps > 0 ? sourceKbps : channels == 1 ? 64 : 128;
  if (sourceKbps > 0) target = std::min(target, sourceKbps);
  static const std::vector<int> mpeg1 = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
  static const std::vector<int> mpeg2 = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static const std::vector<int> mpeg25 = {8, 16, 24, 32, 40, 48, 56, 64};
  // The sample rate picks the list, and the lists must stay ascending because the last entry not
  // above the target wins. A target of 100 becomes 96 at 44100 Hz, but 64 at 8000 Hz.
  const std::vector<int>& valid = rate >= 32000 ? mpeg1 : rate >= 16000 ? mpeg2 : mpeg25;
  int chosen = valid.front();
  for (int kbps : valid)
    if (kbps <= target) chosen = kbps;
  return chosen;
}

}  // namespace

RetimeOptions RetimeOptionsFromSettings(bool timeCompression, uint32_t tsmScale,
                                        bool compressPauses, uint32_t compressPausePercent,
                                        uint32_t minPauseMs) {
  RetimeOptions options;
  // A stored 150000 becomes 1.5. The speed is not clamped here; RetimeToMp3 refuses one out of
  // range.
  options.scale = timeCompression ? tsmScale / 100000.0 : 1.0;
  options.compressPauses = compressPauses;
  // A stored 50000 becomes 50. The caps here and on the next line keep both values inside what
  // RetimeToMp3 accepts.
  options.compressPausePercent = static_cast<int>(std::min<uint32_t>(compressPausePercent / 1000, 100));
  options.minPauseMs = static_cast<int>(std::min<uint32_t>(minPauseMs, 600000));
  return options;
}

const char* AudioResultText(AudioResult result) {
  switch (result) {
    case AudioResult::Ok: return "done";
    case AudioResult::CannotRead: return "the recording cannot be read";
    case AudioResult::CannotWrite: return "the MP3 file cannot be written";
    case AudioResult::BadArgument: return "a re-timing option is out of range";
    case AudioResult::Cancelled: return "cancelled";
  }
  return "unknown result";
}

AudioResult RetimeToMp3(const std::string& source, const std::string& target,
                        const RetimeOptions& options, const AudioProgress& progress) {
  // Written as a negated range so that a NaN scale is refused too.
  if (!(options.scale >= 0.5 && options.scale <= 4.0) || options.minPauseMs < 0 ||
      options.compressPausePercent < 0 || options.compressPausePercent > 100) {
    return AudioResult::BadArgument;
  }
  // Writing over the source would destroy it while it is being read.
  std::error_code same;
  // This compares the files themselves, so another path or a link to the source is caught as well.
  // A target that does not exist yet only sets the error code, and the work goes on.
  if (std::filesystem::equivalent(source, target, same)) return AudioResult::BadArgument;
  std::unique_ptr<AudioDecoder> decoder = AudioDecoder::Open(source);
  if (!decoder) return AudioResult::CannotRead;
  const int rate = decoder->SampleRate();
  const int inChannels = decoder->Channels();
  const int channels = std::min(inChannels, 2);

  Mp3Encoder encoder;
  const int bitrate = EncoderBitrate(options.bitrateKbps, decoder->BitrateKbps(), rate, channels);
  // Opened only after the source has proved readable, so a bad source never creates a target.
  if (!encoder.Open(target, rate, channels, bitrate)) return AudioResult::CannotWrite;

  std::unique_ptr<PauseCompressor> pauses;
  // Pauses are shortened before the tempo change, so minPauseMs is measured in the source's time,
  // not in that of the sped-up result.
  if (options.compressPauses) {
    pauses = std::make_unique<PauseCompressor>(rate, channels, options.minPauseMs,
                                               options.compressPausePercent);
  }
  std::unique_ptr<soundtouch::SoundTouch> stretch;
  if (options.scale != 1.0) {
    stretch = std::make_unique<soundtouch::SoundTouch>();
    stretch->setSampleRate(static_cast<unsigned>(rate));
    stretch->setChannels(static_cast<unsigned>(channels));
    stretch->setTempo(options.scale);
    // Shorter sequences suit speech, the main use.
    stretch->setSetting(SETTING_SEQUENCE_MS, 40);
    stretch->setSetting(SETTING_SEEKWINDOW_MS, 15);
    stretch->setSetting(SETTING_OVERLAP_MS, 8);
  }

  // Sized by the source's channels, since the decoder delivers all of them before the reduction.
  std::vector<float> block(kBlockFrames * static_cast<size_t>(inChannels));
  std::vector<float> shortened;
  std::vector<float> stretched(kBlockFrames * 2 * static_cast<size_t>(channels));
  const size_t ch = static_cast<size_t>(channels);

  // The last stage: through SoundTouch when re-timing, then to the encoder.
  auto deliver = [&](const float* samples, size_t frames, bool last) -> bool {
    if (!stretch) return encoder.Write(samples, frames);
    if (frames > 0) stretch->putSamples(samples, static_cast<unsigned>(frames));
    // Pushes out what SoundTouch still holds; doing this before the end would break the stream
    // between blocks.
    if (last) stretch->flush();
    // One input block can yield several output blocks or none, so this drains until nothing is
    // ready. Getting 0 means more input is needed, not a failure.
    for (;;) {
      unsigned got = stretch->receiveSamples(stretched.data(), kBlockFrames * 2);
      if (got == 0) return true;
      if (!encoder.Write(stretched.data(), got)) return false;
    }
  };

  ProgressGate gate(progress, decoder->LengthFrames());
  uint64_t done = 0;
  for (;;) {
    size_t frames = decoder->Read(block.data(), kBlockFrames);
    if (frames == 0) break;
    // Counts source frames, before pauses and tempo change the length, to match the total given to
    // the gate.
    done += frames;
    ReduceChannels(block, frames, inChannels);
    bool written;
    if (pauses) {
      shortened.clear();
      pauses->Process(block.data(), frames, shortened);
      written = deliver(shortened.data(), shortened.size() / ch, false);
    } else {
      written = deliver(block.data(), frames, false);
    }
    // ReduceChannels may have shrunk the block; the next Read needs its full size again or it
    // would write past the end.
    block.resize(kBlockFrames * static_cast<size_t>(inChannels));
    if (!written) return AudioResult::CannotWrite;
    if (!gate.Report(done)) return AudioResult::Cancelled;
  }
  shortened.clear();
  if (pauses) pauses->Finish(shortened);
  // Called even when no samples are left over, because the last flag is what flushes SoundTouch.
  if (!deliver(shortened.data(), shortened.size() / ch, true)) return AudioResult::CannotWrite;
  if (!encoder.Finish()) return AudioResult::CannotWrite;
  // The answer is ignored: the file is complete, so a stop request comes too late.
  gate.Report(done, true);
  return AudioResult::Ok;
}

AudioResult EncodeToMp3(const std::string& source, const std::string& target, int bitrateKbps,
                        const AudioProgress& progress) {
  RetimeOptions options;
  // The other options keep their defaults, speed 1 and no pause compression, so the samples go
  // straight to the encoder.
  options.bitrateKbps = bitrateKbps;
  return RetimeToMp3(source, target, options, progress);
}

EncoderVersion GetEncoderVersion() {
  lame_version_t v{};
  get_lame_version_numerical(&v);
  return {v.major, v.minor, v.psy_major, v.psy_minor};
}

}  // namespace audiotools
