#pragma once
// Writes an MP3 file with LAME, a block of float samples at a time. The
// file gets an Info header, so players know its exact length. A file that
// is not finished (an error or a cancel) is removed by Abandon or the
// destructor: no half file is left behind.
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

struct lame_global_struct;

namespace audiotools {

class Mp3Encoder {
 public:
  Mp3Encoder() = default;
  ~Mp3Encoder();
  Mp3Encoder(const Mp3Encoder&) = delete;
  Mp3Encoder& operator=(const Mp3Encoder&) = delete;

  // channels 1 or 2; bitrateKbps 0 chooses 64 for mono and 128 for stereo.
  // The file must not exist yet (a link there is not followed).
  bool Open(const std::string& path, int sampleRate, int channels, int bitrateKbps);
  bool Write(const float* interleaved, size_t frames);
  // Flushes, writes the Info header and closes; false when anything failed.
  bool Finish();
  // Closes and removes the unfinished file.
  void Abandon();

 private:
  bool WriteBytes(const unsigned char* data, size_t size);

  lame_global_struct* lame_ = nullptr;
  FILE* file_ = nullptr;
  std::string path_;
  int channels_ = 0;
  std::vector<unsigned char> buffer_;
  std::vector<float> left_, right_;
};

}  // namespace audiotools
