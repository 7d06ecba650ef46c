// TNE on espeak-ng: speaks UTF-8 text into a .wav file. The whole engine is
// one process-wide state, as the speech library itself is.
#include <espeak-ng/espeak_ng.h>
#include <sndfile.h>

#include <cstring>
#include <mutex>
#include <string>

#include "components/tne/TneSettings.h"
#include "device/TneContract.h"

namespace {

struct Engine {
  std::mutex lock;
  bool libraryReady = false;  // the speech library is initialised once per process
  bool started = false;
  int sampleRate = 0;
  SNDFILE* output = nullptr;
  bool writeFailed = false;
  tne::SpeechSettings settings;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

// Called by the speech library, on the caller's thread (synchronous mode),
// with each block of samples; a non-zero answer stops the synthesis.
int ReceiveSamples(short* samples, int count, espeak_EVENT*) {
  Engine& e = TheEngine();
  if (!samples || count <= 0 || !e.output) return 0;
  if (sf_write_short(e.output, samples, count) != count) {
    e.writeFailed = true;
    return 1;
  }
  return 0;
}

int32_t ApplySettings(Engine& e, const tne::SpeechSettings& s) {
  if (espeak_ng_SetVoiceByName(s.voice.c_str()) != ENS_OK) return TNE_ERROR_UNKNOWN_VOICE;
  if (espeak_ng_SetParameter(espeakRATE, s.rate, 0) != ENS_OK ||
      espeak_ng_SetParameter(espeakPITCH, s.pitch, 0) != ENS_OK) {
    return TNE_ERROR_BAD_ARGUMENT;
  }
  e.settings = s;
  return TNE_OK;
}

// Applies the saved settings; a saved voice that this system lacks falls
// back to the default voice rather than leaving the engine mute.
void ApplySavedSettings(Engine& e) {
  tne::SpeechSettings saved = tne::LoadSettings();
  if (ApplySettings(e, saved) == TNE_OK) return;
  saved.voice = TNE_VOICE_DEFAULT;
  ApplySettings(e, saved);
}

void CloseOutput(Engine& e) {
  if (e.output) sf_close(e.output);
  e.output = nullptr;
}

// The speech library cannot be terminated and initialised again in one
// process (its terminate call hangs the second time), so it is initialised
// once and shut-down only closes our side; this library is never unmapped.
int32_t Startup(Engine& e) {
  if (e.started) return TNE_OK;
  if (e.libraryReady) {
    e.started = true;
    ApplySavedSettings(e);
    return TNE_OK;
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
  e.sampleRate = espeak_ng_GetSampleRate();
  e.libraryReady = true;
  e.started = true;
  ApplySavedSettings(e);
  return TNE_OK;
}

int32_t Shutdown(Engine& e) {
  if (!e.started) return TNE_ERROR_NOT_STARTED;
  CloseOutput(e);
  e.started = false;
  return TNE_OK;
}

int32_t Output(Engine& e, const char* path) {
  if (!e.started) return TNE_ERROR_NOT_STARTED;
  if (!path) {
    if (!e.output) return TNE_ERROR_NO_OUTPUT;
    CloseOutput(e);
    return TNE_OK;
  }
  if (e.output) return TNE_ERROR_OUTPUT_ALREADY_OPEN;
  if (!*path) return TNE_ERROR_BAD_ARGUMENT;
  SF_INFO info{};
  info.samplerate = e.sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  e.output = sf_open(path, SFM_WRITE, &info);
  if (!e.output) return TNE_ERROR_CANNOT_CREATE_OUTPUT;
  e.writeFailed = false;
  return TNE_OK;
}

int32_t Speak(Engine& e, const char* text) {
  if (!e.started) return TNE_ERROR_NOT_STARTED;
  if (!e.output) return TNE_ERROR_NO_OUTPUT;
  if (!text) return TNE_ERROR_BAD_ARGUMENT;
  size_t size = std::strlen(text);
  if (size == 0) return TNE_OK;
  // In synchronous mode the call returns when the text is spoken. (Waiting
  // with espeak_ng_Synchronize can hang after a restart of the library.)
  espeak_ng_STATUS status = espeak_ng_Synthesize(text, size + 1, 0, POS_CHARACTER, 0,
                                                 espeakCHARS_UTF8, nullptr, nullptr);
  if (e.writeFailed) return TNE_ERROR_WRITE_FAILED;
  return status == ENS_OK ? TNE_OK : TNE_ERROR_SYNTHESIS;
}

int32_t ReadSettings(const Engine& e, TneSpeechSettings* out) {
  if (!out || out->structSize < sizeof(TneSpeechSettings)) return TNE_ERROR_BAD_ARGUMENT;
  std::memset(out->voice, 0, sizeof(out->voice));
  std::strncpy(out->voice, e.settings.voice.c_str(), sizeof(out->voice) - 1);
  out->rate = e.settings.rate;
  out->pitch = e.settings.pitch;
  return TNE_OK;
}

int32_t WriteSettings(Engine& e, const TneSpeechSettings* in) {
  if (!in || in->structSize < sizeof(TneSpeechSettings)) return TNE_ERROR_BAD_ARGUMENT;
  tne::SpeechSettings wanted;
  wanted.voice.assign(in->voice, strnlen(in->voice, sizeof(in->voice)));
  wanted.rate = in->rate;
  wanted.pitch = in->pitch;
  if (!tne::SettingsInRange(wanted)) return TNE_ERROR_BAD_ARGUMENT;
  tne::SpeechSettings before = e.settings;
  int32_t applied = ApplySettings(e, wanted);
  if (applied != TNE_OK) {
    ApplySettings(e, before);
    return applied;
  }
  return tne::SaveSettings(wanted) ? TNE_OK : TNE_ERROR_SETTINGS_NOT_SAVED;
}

int32_t ListVoices(char* buffer, TneArg size) {
  if (!buffer || size <= 0) return TNE_ERROR_BAD_ARGUMENT;
  std::string list;
  const espeak_VOICE** voices = espeak_ListVoices(nullptr);
  for (int i = 0; voices && voices[i]; ++i) {
    // languages: a priority byte, then a NUL-terminated language name.
    const char* language = voices[i]->languages ? voices[i]->languages + 1 : "";
    if (!*language || !voices[i]->name) continue;
    list += language;
    list += '\t';
    list += voices[i]->name;
    list += '\n';
  }
  if (list.size() + 1 > static_cast<size_t>(size)) return TNE_ERROR_BUFFER_TOO_SMALL;
  std::memcpy(buffer, list.c_str(), list.size() + 1);
  return TNE_OK;
}

int32_t Settings(Engine& e, TneArg a1, TneArg mode, TneArg a3) {
  if (!e.started) return TNE_ERROR_NOT_STARTED;
  switch (mode) {
    case TNE_SETTINGS_READ: return ReadSettings(e, reinterpret_cast<TneSpeechSettings*>(a1));
    case TNE_SETTINGS_WRITE: return WriteSettings(e, reinterpret_cast<const TneSpeechSettings*>(a1));
    case TNE_SETTINGS_LIST_VOICES: return ListVoices(reinterpret_cast<char*>(a1), a3);
    default: return TNE_ERROR_BAD_ARGUMENT;
  }
}

}  // namespace

extern "C" TNE_EXPORT int32_t TneMain(int32_t operation, TneArg a1, TneArg a2, TneArg a3, TneArg) {
  Engine& e = TheEngine();
  std::lock_guard<std::mutex> hold(e.lock);
  switch (operation) {
    case TNE_OP_STARTUP: return Startup(e);
    case TNE_OP_AFTER_STARTUP:
      if (!e.started) return TNE_ERROR_NOT_STARTED;
      ApplySavedSettings(e);
      return TNE_OK;
    case TNE_OP_OUTPUT: return Output(e, reinterpret_cast<const char*>(a1));
    case TNE_OP_SPEAK: return Speak(e, reinterpret_cast<const char*>(a1));
    case TNE_OP_SETTINGS: return Settings(e, a1, a2, a3);
    case TNE_OP_SHUTDOWN: return Shutdown(e);
    default: return TNE_ERROR_UNKNOWN_OPERATION;
  }
}
