#pragma once
// How long the recordings of a test book and of what was made from it play.
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "AudioFormat.h"
#include "MonoAudioFile.h"

namespace reader_test {

// Seconds of an MP3 file, decoded; -1 when it cannot be read.
inline double Mp3Seconds(const std::string& path) {
  reader::MonoAudioFile decoder;
  std::string error;
  if (!decoder.Open(path, error)) return -1;
  std::vector<float> buffer(4096);
  size_t samples = 0;
  while (size_t got = decoder.Read(buffer.data(), buffer.size())) samples += got;
  return static_cast<double>(samples) / reader::kOutputRate;
}

// The length of a section's recording as its SMIL file plays it: the end of
// its last clip; -1 when there is none.
inline double SmilSeconds(const std::string& smil) {
  std::ifstream in(smil, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  const std::string key = "clip-end=\"npt=";
  size_t at = text.rfind(key);
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + key.size());
}

}  // namespace reader_test
