#include "components/audiotools/AudioDecoder.h"

#include <mpg123.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace audiotools {
namespace {

class SndfileDecoder : public AudioDecoder {
 public:
  static std::unique_ptr<AudioDecoder> Open(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return nullptr;
    if (info.channels <= 0 || info.samplerate <= 0) {
      sf_close(file);
      return nullptr;
    }
    // Samples of integer formats come back scaled to -1..1.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    return std::unique_ptr<AudioDecoder>(new SndfileDecoder(file, info));
  }
  ~SndfileDecoder() override { sf_close(file_); }

  int SampleRate() const override { return info_.samplerate; }
  int Channels() const override { return info_.channels; }
  int64_t LengthFrames() const override { return info_.frames; }
  size_t Read(float* samples, size_t frames) override {
    sf_count_t got = sf_readf_float(file_, samples, static_cast<sf_count_t>(frames));
    if (got <= 0) return 0;
    position_ += got;
    return static_cast<size_t>(got);
  }
  bool Seek(int64_t frame) override {
    frame = std::clamp<int64_t>(frame, 0, info_.frames);
    sf_count_t at = sf_seek(file_, frame, SEEK_SET);
    if (at < 0) return false;
    position_ = at;
    return true;
  }
  int64_t Position() const override { return position_; }

 private:
  SndfileDecoder(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  SNDFILE* file_;
  SF_INFO info_;
  int64_t position_ = 0;
};

bool InitMpg123() {
  // Needed once per process by older versions of the library; harmless later.
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
  return ok;
}

// A handle that decodes to float at the file's own rate and channels.
mpg123_handle* NewHandle() {
  if (!InitMpg123()) return nullptr;
  int error = 0;
  mpg123_handle* h = mpg123_new(nullptr, &error);
  if (!h) return nullptr;
  // Gapless (encoder delay and padding left out) and sample-exact seeking,
  // which the talking-book reader relies on to cut a book at any sample.
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS, 0);
  mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_FUZZY, 0);
  mpg123_format_none(h);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i) {
    mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  }
  return h;
}

class Mpg123Decoder : public AudioDecoder {
 public:
  static std::unique_ptr<AudioDecoder> Open(const std::string& path) {
    mpg123_handle* h = NewHandle();
    if (!h) return nullptr;
    std::unique_ptr<Mpg123Decoder> decoder(new Mpg123Decoder(h, path));
    if (mpg123_open(h, path.c_str()) != MPG123_OK) return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(h, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 ||
        channels <= 0 || encoding != MPG123_ENC_FLOAT_32) {
      return nullptr;
    }
    // Hold the format for the whole stream; the library converts odd frames.
    mpg123_format_none(h);
    mpg123_format(h, rate, channels, MPG123_ENC_FLOAT_32);
    decoder->rate_ = static_cast<int>(rate);
    decoder->channels_ = channels;
    decoder->length_ = mpg123_length(h);
    decoder->bitrate_ = SourceBitrate(h, path, decoder->length_, rate);
    return decoder;
  }
  ~Mpg123Decoder() override {
    mpg123_close(handle_);
    mpg123_delete(handle_);
  }

  int SampleRate() const override { return rate_; }
  int Channels() const override { return channels_; }
  int64_t LengthFrames() const override { return length_ < 0 ? -1 : length_; }
  int64_t ExactLengthFrames() override {
    if (!counted_) {
      // A second handle reads every frame header. The one that decodes is
      // left alone: a scan ends in a seek, and mpg123 can decode wrong samples
      // after two seeks with no read between them.
      mpg123_handle* h = NewHandle();
      if (!h) return -1;
      off_t length = -1;
      if (mpg123_open(h, path_.c_str()) == MPG123_OK && mpg123_scan(h) == MPG123_OK) length = mpg123_length(h);
      mpg123_close(h);
      mpg123_delete(h);
      if (length < 0) return -1;
      counted_ = true;
      length_ = length;
    }
    return LengthFrames();
  }
  size_t Read(float* samples, size_t frames) override {
    auto* out = reinterpret_cast<unsigned char*>(samples);
    const size_t wanted = frames * static_cast<size_t>(channels_) * sizeof(float);
    size_t filled = 0;
    int idleRounds = 0;  // a damaged stream must not keep us here for ever
    while (filled < wanted && idleRounds < 64) {
      size_t done = 0;
      int result = mpg123_read(handle_, out + filled, wanted - filled, &done);
      filled += done;
      idleRounds = done > 0 ? 0 : idleRounds + 1;
      if (result == MPG123_OK || result == MPG123_NEW_FORMAT) continue;
      break;  // MPG123_DONE or an error: what was read so far stands
    }
    size_t got = filled / (static_cast<size_t>(channels_) * sizeof(float));
    position_ += static_cast<int64_t>(got);
    return got;
  }
  bool Seek(int64_t frame) override {
    if (frame < 0) frame = 0;
    if (length_ >= 0 && frame > length_) frame = length_;
    off_t at = mpg123_seek(handle_, static_cast<off_t>(frame), SEEK_SET);
    if (at < 0) return false;
    position_ = at;
    return true;
  }
  int64_t Position() const override { return position_; }
  int BitrateKbps() const override { return bitrate_; }

 private:
  static int SourceBitrate(mpg123_handle* h, const std::string& path, off_t frames, long rate) {
    mpg123_frameinfo info{};
    if (mpg123_info(h, &info) != MPG123_OK) return 0;
    if (info.vbr == MPG123_ABR && info.abr_rate > 0) return info.abr_rate;
    if (info.vbr == MPG123_VBR && frames > 0 && rate > 0) {
      // The average over the whole file: its size over its length.
      struct stat st {};
      if (stat(path.c_str(), &st) != 0) return 0;
      const double seconds = static_cast<double>(frames) / static_cast<double>(rate);
      return static_cast<int>(static_cast<double>(st.st_size) * 8 / seconds / 1000);
    }
    return info.bitrate > 0 ? info.bitrate : 0;
  }

  Mpg123Decoder(mpg123_handle* h, const std::string& path) : handle_(h), path_(path) {}
  mpg123_handle* handle_;
  std::string path_;
  int rate_ = 0;
  int channels_ = 0;
  off_t length_ = -1;
  bool counted_ = false;
  int64_t position_ = 0;
  int bitrate_ = 0;
};

std::string LowerExtension(const std::string& path) {
  size_t slash = path.find_last_of('/');
  size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

bool IsMpegAudioPath(const std::string& path) {
  std::string ext = LowerExtension(path);
  return ext == ".mp3" || ext == ".mp2" || ext == ".mpg" || ext == ".mpga";
}

std::unique_ptr<AudioDecoder> AudioDecoder::Open(const std::string& path) {
  // .mpa is MPEG audio too, though the device library does not re-time it.
  if (IsMpegAudioPath(path) || LowerExtension(path) == ".mpa") {
    if (auto mpeg = Mpg123Decoder::Open(path)) return mpeg;
  }
  return SndfileDecoder::Open(path);
}

}  // namespace audiotools
