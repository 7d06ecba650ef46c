#include "components/tne/SpeechLibrary.h"

#include <espeak-ng/espeak_ng.h>

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components/tne/TextPieces.h"
#include "device/TneContract.h"

namespace tne {
namespace {

bool initialised = false;
int librarySampleRate = 0;
const SampleSink* currentSink = nullptr;
bool sinkRefused = false;

// Called by the library on the caller's thread (synchronous mode) with each
// block of samples; a non-zero answer stops the synthesis.
int ReceiveSamples(short* samples, int count, espeak_EVENT*) {
  if (!samples || count <= 0 || !currentSink) return 0;
  if (!(*currentSink)(samples, static_cast<size_t>(count))) {
    sinkRefused = true;
    return 1;
  }
  return 0;
}

}  // namespace

// The library cannot be terminated and initialised again in one process (its
// terminate call hangs the second time), so it is initialised once.
int32_t InitialiseSpeechLibrary(int& sampleRate) {
  if (initialised) {
    sampleRate = librarySampleRate;
    return 0;
  }
  espeak_ng_InitializePath(nullptr);
  espeak_ng_ERROR_CONTEXT context = nullptr;
  espeak_ng_STATUS status = espeak_ng_Initialize(&context);
  if (context) espeak_ng_ClearErrorContext(&context);
  if (status != ENS_OK) return static_cast<int32_t>(status);
  status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
  if (status != ENS_OK) {
    espeak_ng_Terminate();
    return static_cast<int32_t>(status);
  }
  espeak_SetSynthCallback(ReceiveSamples);
  librarySampleRate = espeak_ng_GetSampleRate();
  initialised = true;
  sampleRate = librarySampleRate;
  return 0;
}

namespace {

// The language a voice is listed under: its first one (a priority byte,
// then the NUL-terminated name).
const char* LanguageOf(const espeak_VOICE& voice) { return voice.languages ? voice.languages + 1 : ""; }

}  // namespace

std::vector<ListedVoice> ListedVoices() {
  std::vector<ListedVoice> listed;
  std::vector<std::string> seen;
  const espeak_VOICE** voices = espeak_ListVoices(nullptr);
  for (int i = 0; voices && voices[i]; ++i) {
    const espeak_VOICE& v = *voices[i];
    const char* language = LanguageOf(v);
    if (!*language || !v.name || !v.identifier) continue;
    // Two voices of one language (Cantonese in two scripts) are told apart
    // by the library's identifier, so each can be chosen.
    const bool repeated = std::find(seen.begin(), seen.end(), language) != seen.end();
    seen.push_back(language);
    listed.push_back({repeated ? std::string(v.identifier) : std::string(language), v.name, v.identifier});
  }
  return listed;
}

int32_t ApplyVoice(const SpeechSettings& s) {
  // The library selects by its names and identifiers only; a listed name such
  // as "en-gb" is a language and is turned into its voice's identifier.
  std::string name = s.voice;
  for (const ListedVoice& voice : ListedVoices()) {
    if (strcasecmp(voice.voice.c_str(), s.voice.c_str()) == 0) {
      name = voice.identifier;
      break;
    }
  }
  if (espeak_ng_SetVoiceByName(name.c_str()) != ENS_OK) return TNE_ERROR_UNKNOWN_VOICE;
  if (espeak_ng_SetParameter(espeakRATE, s.rate, 0) != ENS_OK ||
      espeak_ng_SetParameter(espeakPITCH, s.pitch, 0) != ENS_OK) {
    return TNE_ERROR_BAD_ARGUMENT;
  }
  return TNE_OK;
}

int32_t Synthesise(const char* text, size_t size, const SampleSink& sink) {
  if (size == 0) return TNE_OK;
  // The library wants a NUL-terminated text and its size with the NUL.
  const std::string owned(text, size);
  currentSink = &sink;
  sinkRefused = false;
  // In synchronous mode the call returns when the text is spoken. (Waiting
  // with espeak_ng_Synchronize can hang after a restart of the library.)
  // The library drops the pause at the end of a text; a text spoken in
  // pieces keeps the pause the whole would have there.
  const unsigned flags = espeakCHARS_UTF8 | (EndsWithPause(owned) ? espeakENDPAUSE : 0);
  espeak_ng_STATUS status =
      espeak_ng_Synthesize(owned.c_str(), owned.size() + 1, 0, POS_CHARACTER, 0, flags, nullptr, nullptr);
  currentSink = nullptr;
  if (sinkRefused) return TNE_ERROR_WRITE_FAILED;
  return status == ENS_OK ? TNE_OK : TNE_ERROR_SYNTHESIS;
}

}  // namespace tne
