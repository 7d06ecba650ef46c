#pragma once
// Decodes one audio file of a book (MP3 and MP2 through mpg123, WAV and the
// other formats libsndfile knows) into mono float samples at the file's own
// rate, with sample-exact seeking.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct mpg123_handle_struct;
struct sf_private_tag;

namespace reader {

class AudioFileDecoder {
 public:
  AudioFileDecoder() = default;
  ~AudioFileDecoder();
  AudioFileDecoder(const AudioFileDecoder&) = delete;
  AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

  bool Open(const std::string& path, std::string& error);
  void Close();
  const std::string& Path() const { return path_; }
  long Rate() const { return rate_; }
  // The position of the next sample Read returns, in samples of the file.
  uint64_t Position() const { return position_; }
  bool Seek(uint64_t sample);
  // Up to `count` mono samples; 0 at the end of the file or on a decode error.
  size_t Read(float* out, size_t count);
  // Length in seconds, or a negative value when unknown.
  double Duration();

 private:
  std::string path_;
  mpg123_handle_struct* mpg_ = nullptr;
  sf_private_tag* snd_ = nullptr;
  long rate_ = 0;
  int channels_ = 1;
  uint64_t position_ = 0;
  uint64_t frames_ = 0;  // libsndfile's length
  bool pastEnd_ = false;  // sought beyond the end of an MP3 file
  std::vector<float> interleaved_;
};

// Length of an audio file in seconds, or a negative value when it cannot be read.
double ProbeDuration(const std::string& path);

}  // namespace reader
