#pragma once
// Audio helpers of the engine tests: making test recordings and measuring them.
#include <string>
#include <vector>

namespace engine_tests {

// The staged common files folder, where the engines lie.
inline std::string StagedCommonFolder() { return std::string(QUILLET_STAGE_DIR) + "/common"; }

struct AudioFacts {
  bool readable = false;
  int sampleRate = 0;
  int channels = 0;
  double seconds = 0;
  double rms = 0;
  double peak = 0;
  double pitchHz = 0;  // from the zero crossings of the first channel
};

// Measures a file through libsndfile (WAV, and MP3 by its own decoder).
AudioFacts Measure(const std::string& path);

// A piece of a test signal: a sine of `hz` (0 for silence) for `seconds`.
struct Segment {
  double hz;
  double seconds;
};
// Writes the segments as a 16-bit WAV file at the level 0.5.
bool WriteSignal(const std::string& path, const std::vector<Segment>& segments, int rate, int channels);

// Speech of about `seconds` made by the espeak-ng program, cut to exactly that
// length; false when espeak-ng is missing or speaks too little.
bool MakeSpeech(const std::string& path, double seconds);

// Runs a program with arguments (no shell); true when it ends with 0.
bool Run(const std::vector<std::string>& argv, std::string* output = nullptr);

// True when a mapped file of this process has `path` in its name.
bool IsMapped(const std::string& path);

}  // namespace engine_tests
