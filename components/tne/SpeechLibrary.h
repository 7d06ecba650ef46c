#pragma once
// The speech library (espeak-ng) as TNE and its worker processes use it: one
// initialisation per process, the voice settings, and synthesis of a plain
// UTF-8 text into a sink of 16-bit samples. The library is not thread-safe
// and keeps process-wide state, so one caller at a time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "components/tne/TneSettings.h"

namespace tne {

// Initialises the library once in this process; 0 or the library's own
// status. `sampleRate` receives the rate of everything it speaks.
int32_t InitialiseSpeechLibrary(int& sampleRate);

// A voice as TNE lists it: the name to choose it by (its language, or the
// library's identifier where an earlier voice has that language) and its
// description.
struct ListedVoice {
  std::string voice;
  std::string description;
  std::string identifier;  // the library's own, which selects the voice
};
std::vector<ListedVoice> ListedVoices();

// Applies voice, rate and pitch: TNE_OK, TNE_ERROR_UNKNOWN_VOICE or
// TNE_ERROR_BAD_ARGUMENT. The voice is a name from ListedVoices, or any
// name the library itself knows.
int32_t ApplyVoice(const SpeechSettings& settings);

// Receives each block of samples; false stops the synthesis.
using SampleSink = std::function<bool(const int16_t* samples, size_t count)>;

// Speaks `size` bytes of text (no NUL needed) into the sink: TNE_OK,
// TNE_ERROR_WRITE_FAILED when the sink refused, TNE_ERROR_SYNTHESIS.
int32_t Synthesise(const char* text, size_t size, const SampleSink& sink);

}  // namespace tne
