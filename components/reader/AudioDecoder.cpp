/*
 * Decodes audio files to mono float samples through one of two libraries: mpg123 for names with an
 * MPEG audio extension, libsndfile for the rest. At most one of mpg_ and snd_ is set, and the
 * other methods branch on which; with neither, Read gives nothing and Duration returns -1. Open
 * closes whatever was open before. position_ counts mono samples at the file's own rate and may
 * lie past the end, where Read returns 0.
 */
#include "AudioDecoder.h"

#include <mpg123.h>
#include <sndfile.h>

#include "BookFiles.h"

namespace reader {
namespace {

// Judges by the name's ending alone, in either case; the content is not looked at.
bool IsMpegFile(const std::string& path) {
  std::string lower = LowerAscii(path);
  for (const char* ext : {".mp3", ".mp2", ".mpa", ".mpg"}) {
    size_t n = std::char_traits<char>::length(ext);
    if (lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0) return true;
  }
  return false;
}

}  // namespace

AudioFileDecoder::~AudioFileDecoder() { Close(); }

// Can be called repeatedly and on a half-opened decoder, which is how Open cleans up after a
// failure.
void AudioFileDecoder::Close() {
  if (mpg_) {
    mpg123_close(mpg_);
    mpg123_delete(mpg_);
    mpg_ = nullptr;
  }
  if (snd_) {
    sf_close(snd_);
    snd_ = nullptr;
  }
  path_.clear();
  position_ = 0;
  pastEnd_ = false;
}

bool AudioFileDecoder::Open(const std::string& path, std::string& error) {
  Close();
  if (IsMpegFile(path)) {
    int status = MPG123_OK;
    mpg_ = mpg123_new(nullptr, &status);
    if (!mpg_) {
      error = "The MP3 decoder cannot start.";
      return false;
    }
    mpg123_param(mpg_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_FORCE_MONO | MPG123_FORCE_FLOAT, 0);
    // Mono float at the file's own rate, fixed before the first frame.
    mpg123_format_none(mpg_);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    // The format list was just emptied, so each rate is allowed again, but only as mono float.
    // With that, one float read from mpg123 is one sample.
    for (size_t i = 0; i < rateCount; ++i) mpg123_format(mpg_, rates[i], MPG123_MONO, MPG123_ENC_FLOAT_32);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(mpg_, path.c_str()) != MPG123_OK ||
        mpg123_getformat(mpg_, &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
      error = "Cannot decode the audio file " + path + ".";
      Close();
      return false;
    }
    rate_ = rate;
    channels_ = 1;
  } else {
    SF_INFO info{};
    snd_ = sf_open(path.c_str(), SFM_READ, &info);
    // A handle can exist with unusable values; they are refused here because the rate and the
    // channel count are later used as divisors.
    if (!snd_ || info.samplerate <= 0 || info.channels <= 0) {
      error = "Cannot decode the audio file " + path + ".";
      Close();
      return false;
    }
    rate_ = info.samplerate;
    channels_ = info.channels;
    frames_ = static_cast<uint64_t>(info.frames);
  }
  path_ = path;
  position_ = 0;
  return true;
}

bool AudioFileDecoder::Seek(uint64_t sample) {
  // Reading straight on costs no library seek, which keeps consecutive clips gapless and cheap.
  if (sample == position_) return true;
  pastEnd_ = false;
  if (mpg_) {
    off_t reached = mpg123_seek(mpg_, static_cast<off_t>(sample), SEEK_SET);
    if (reached < 0) return false;
    if (static_cast<uint64_t>(reached) != sample) {
      // Only a place past the end of the file may be missed: books often let
      // a clip run a little beyond their recording. What follows is silence.
      off_t length = mpg123_length(mpg_);
      // An unknown length counts as failure, since the miss cannot then be shown to lie past the
      // end.
      if (length < 0 || sample < static_cast<uint64_t>(length)) return false;
      pastEnd_ = true;
    }
    position_ = sample;
    return true;
  }
  if (snd_) {
    if (sample >= frames_) {
      position_ = sample;  // reads give nothing; the caller pads with silence
      return sf_seek(snd_, static_cast<sf_count_t>(frames_), SEEK_SET) >= 0;
    }
    if (sf_seek(snd_, static_cast<sf_count_t>(sample), SEEK_SET) < 0) return false;
    position_ = sample;
    return true;
  }
  return false;
}

size_t AudioFileDecoder::Read(float* out, size_t count) {
  if (count == 0 || pastEnd_) return 0;
  size_t got = 0;
  if (mpg_) {
    // A format announcement can come without samples, so the read is repeated, at most four times,
    // rather than returning 0 and looking like the end of the file.
    for (int attempt = 0; attempt < 4 && got == 0; ++attempt) {
      size_t bytes = 0;
      int status = mpg123_read(mpg_, reinterpret_cast<unsigned char*>(out), count * sizeof(float), &bytes);
      got = bytes / sizeof(float);
      if (status == MPG123_NEW_FORMAT) continue;  // announced once; the format stays ours
      // Samples delivered along with the end status are already in got and are still returned.
      if (status != MPG123_OK) break;
    }
  } else if (snd_) {
    if (position_ >= frames_) return 0;
    interleaved_.resize(count * static_cast<size_t>(channels_));
    sf_count_t frames = sf_readf_float(snd_, interleaved_.data(), static_cast<sf_count_t>(count));
    if (frames <= 0) return 0;
    got = static_cast<size_t>(frames);
    for (size_t i = 0; i < got; ++i) {
      // Channels are averaged, not summed, so the result stays in range: 0.5 and 0.1 give 0.3.
      float sum = 0;
      for (int c = 0; c < channels_; ++c) sum += interleaved_[i * channels_ + c];
      out[i] = sum / static_cast<float>(channels_);
    }
  }
  position_ += got;
  return got;
}

double AudioFileDecoder::Duration() {
  if (mpg_) {
    // Scanning goes through the whole file, so the length is counted rather than estimated from
    // the first frames; this takes longer on large files.
    if (mpg123_scan(mpg_) != MPG123_OK) return -1;
    off_t length = mpg123_length(mpg_);
    uint64_t keep = position_;
    position_ = static_cast<uint64_t>(-1);  // force the seek back
    Seek(keep);
    return length < 0 ? -1 : static_cast<double>(length) / static_cast<double>(rate_);
  }
  // The length comes from the file header read in Open: 441000 frames at 44100 Hz are 10 seconds.
  if (snd_) return static_cast<double>(frames_) / static_cast<double>(rate_);
  return -1;
}

// Uses a decoder of its own, closed on return; -1 stands for a file that cannot be opened or
// measured, and the error text is dropped.
double ProbeDuration(const std::string& path) {
  AudioFileDecoder decoder;
  std::string error;
  if (!decoder.Open(path, error)) return -1;
  return decoder.Duration();
}

}  // namespace reader
