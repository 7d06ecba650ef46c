#pragma once
// One audio file of a book as mono float samples at the file's own rate, with
// sample-exact seeking, on the project's audio decoder (MP3 and MP2 through
// mpg123, WAV and the other formats libsndfile knows).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "components/audiotools/AudioDecoder.h"

namespace reader {

class MonoAudioFile {
 public:
  // Sets `error` to a sentence for the user when the file cannot be decoded.
  bool Open(const std::string& path, std::string& error);
  void Close();
  const std::string& Path() const { return path_; }
  long Rate() const { return decoder_ ? decoder_->SampleRate() : 0; }
  // The position of the next sample Read returns, in samples of the file.
  uint64_t Position() const { return position_; }
  // A place at or past the end of the file is allowed: books often let a
  // clip run a little beyond their recording. Reads there give nothing.
  bool Seek(uint64_t sample);
  // Up to `count` mono samples (the channels' mean); 0 at the end of the file
  // or on a decode error.
  size_t Read(float* out, size_t count);
  // Length in seconds, or a negative value when unknown.
  double Duration();

 private:
  std::unique_ptr<audiotools::AudioDecoder> decoder_;
  std::string path_;
  uint64_t position_ = 0;
  bool pastEnd_ = false;
  std::vector<float> interleaved_;
};

// Length of an audio file in seconds, or a negative value when it cannot be read.
double ProbeDuration(const std::string& path);

}  // namespace reader
