#include "MonoAudioFile.h"

namespace reader {

void MonoAudioFile::Close() {
  decoder_.reset();
  path_.clear();
  position_ = 0;
  pastEnd_ = false;
}

bool MonoAudioFile::Open(const std::string& path, std::string& error) {
  Close();
  decoder_ = audiotools::AudioDecoder::Open(path);
  if (!decoder_) {
    error = "Cannot decode the audio file " + path + ".";
    return false;
  }
  path_ = path;
  return true;
}

bool MonoAudioFile::Seek(uint64_t sample) {
  if (!decoder_) return false;
  if (sample == position_) return true;
  const auto wanted = static_cast<int64_t>(sample);
  // Only the counted length may say a place is past the end: an MPEG file's
  // length from its header can be an estimate.
  int64_t length = decoder_->LengthFrames();
  if (length < 0 || wanted >= length) length = decoder_->ExactLengthFrames();
  if (length >= 0 && wanted >= length) {
    // The decoder is left where it stands: after mpg123 has been sent into
    // the last frame of a file, its next seek back there can decode wrong
    // samples until something has been read.
    pastEnd_ = true;
    position_ = sample;
    return true;
  }
  if (!decoder_->Seek(wanted) || decoder_->Position() != wanted) return false;
  pastEnd_ = false;
  position_ = sample;
  return true;
}

size_t MonoAudioFile::Read(float* out, size_t count) {
  if (!decoder_ || count == 0 || pastEnd_) return 0;
  const int channels = decoder_->Channels();
  size_t got = 0;
  if (channels == 1) {
    got = decoder_->Read(out, count);
  } else {
    interleaved_.resize(count * static_cast<size_t>(channels));
    got = decoder_->Read(interleaved_.data(), count);
    for (size_t i = 0; i < got; ++i) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) sum += interleaved_[i * channels + c];
      out[i] = sum / static_cast<float>(channels);
    }
  }
  position_ += got;
  return got;
}

double MonoAudioFile::Duration() {
  if (!decoder_) return -1;
  int64_t length = decoder_->ExactLengthFrames();
  return length < 0 ? -1 : static_cast<double>(length) / static_cast<double>(decoder_->SampleRate());
}

double ProbeDuration(const std::string& path) {
  MonoAudioFile file;
  std::string error;
  if (!file.Open(path, error)) return -1;
  return file.Duration();
}

}  // namespace reader
