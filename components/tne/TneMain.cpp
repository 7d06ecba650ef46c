// TNE on espeak-ng: speaks UTF-8 text into a .wav file. The whole engine is
// one process-wide state, as the speech library itself is. A long text, or
// the pieces of one given call by call, are spoken ahead on worker processes
// (one a core) and written to the output in order; see ParallelSpeech.
#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "components/tne/ParallelSpeech.h"
#include "components/tne/SpeechLibrary.h"
#include "components/tne/TextPieces.h"
#include "components/tne/TneSettings.h"
#include "components/tne/WorkerProcess.h"
#include "device/TneContract.h"

namespace {

// The first text of an output up to this size is spoken here, in the
// caller's process: a short document is done before a worker would have
// started. Longer texts are cut into pieces of this size for the workers.
constexpr size_t kPieceBytes = 1024;

struct Engine {
  std::mutex lock;
  bool started = false;
  int sampleRate = 0;
  SNDFILE* output = nullptr;
  int outputFd = -1;
  uint64_t bytesSpoken = 0;  // of the open output
  // Speech on worker processes for the open output, made when first needed.
  std::unique_ptr<tne::ParallelSpeech> parallel;
  bool failureReported = false;
  tne::SpeechSettings settings;
};

Engine& TheEngine() {
  static Engine engine;
  return engine;
}

bool WriteToOutput(Engine& e, const int16_t* samples, size_t count) {
  return sf_write_short(e.output, samples, static_cast<sf_count_t>(count)) == static_cast<sf_count_t>(count);
}

int32_t ApplySettings(Engine& e, const tne::SpeechSettings& s) {
  int32_t status = tne::ApplyVoice(s);
  if (status == TNE_OK) e.settings = s;
  return status;
}

// Applies the saved settings; a saved voice that this system lacks falls
// back to the default voice rather than leaving the engine mute.
void ApplySavedSettings(Engine& e) {
  tne::SpeechSettings saved = tne::LoadSettings();
  if (ApplySettings(e, saved) == TNE_OK) return;
  saved.voice = TNE_VOICE_DEFAULT;
  ApplySettings(e, saved);
}

// How many worker processes may speak at once: one a core, or what
// TNE_WORKERS asks for (0 or 1: everything is spoken in this process).
size_t WorkerLimit() {
  long cores = sysconf(_SC_NPROCESSORS_ONLN);
  size_t limit = cores > 0 ? static_cast<size_t>(cores) : 1;
  if (const char* wanted = std::getenv("TNE_WORKERS"); wanted && *wanted) {
    char* end = nullptr;
    long n = std::strtol(wanted, &end, 10);
    if (end && *end == '\0' && n >= 0) limit = std::min(limit, static_cast<size_t>(n));
  }
  return limit;
}

// True when the output file has been deleted while open: the caller gave up
// on it, so speech still outstanding need not be finished.
bool OutputDeleted(const Engine& e) {
  struct stat facts {};
  return e.outputFd >= 0 && fstat(e.outputFd, &facts) == 0 && facts.st_nlink == 0;
}

// Closes the output after the outstanding speech is written (or discarded
// when the file is gone). A failure of that speech that no call has reported
// yet is the answer.
int32_t CloseOutput(Engine& e) {
  int32_t result = TNE_OK;
  if (e.parallel) {
    if (OutputDeleted(e)) e.parallel->Discard();
    int32_t drained = e.parallel->Drain();
    if (drained != TNE_OK && !e.failureReported) result = drained;
    e.parallel.reset();  // ends the workers
  }
  if (e.output) sf_close(e.output);
  if (e.outputFd >= 0) close(e.outputFd);
  e.output = nullptr;
  e.outputFd = -1;
  return result;
}

int32_t Startup(Engine& e) {
  if (e.started) return TNE_OK;
  int32_t status = tne::InitialiseSpeechLibrary(e.sampleRate);
  if (status != 0) return status;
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
    return CloseOutput(e);
  }
  if (e.output) return TNE_ERROR_OUTPUT_ALREADY_OPEN;
  if (!*path) return TNE_ERROR_BAD_ARGUMENT;
  int fd = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return TNE_ERROR_CANNOT_CREATE_OUTPUT;
  SF_INFO info{};
  info.samplerate = e.sampleRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // The descriptor stays ours, closed by us alone, also when opening fails.
  e.output = sf_open_fd(fd, SFM_WRITE, &info, SF_FALSE);
  if (!e.output) {
    close(fd);
    unlink(path);
    return TNE_ERROR_CANNOT_CREATE_OUTPUT;
  }
  e.outputFd = fd;
  e.bytesSpoken = 0;
  e.failureReported = false;
  return TNE_OK;
}

int32_t SpeakHere(Engine& e, const char* text, size_t size) {
  return tne::Synthesise(text, size, [&e](const int16_t* samples, size_t count) {
    return WriteToOutput(e, samples, count);
  });
}

// Gives the text to the workers in pieces; without workers it is spoken here.
int32_t SpeakOnWorkers(Engine& e, const char* text, size_t size) {
  if (!e.parallel) {
    size_t limit = WorkerLimit();
    std::string program = limit >= 2 ? tne::WorkerProgramPath() : std::string();
    if (program.empty()) return SpeakHere(e, text, size);
    e.parallel = std::make_unique<tne::ParallelSpeech>(
        program, e.sampleRate, limit,
        [&e](const int16_t* samples, size_t count) { return WriteToOutput(e, samples, count); });
  }
  for (std::string_view piece : tne::CutIntoPieces(std::string_view(text, size), kPieceBytes)) {
    int32_t status = e.parallel->Queue(std::string(piece), e.settings);
    if (status == tne::ParallelSpeech::kNoWorker) {
      // No worker could be started: what is queued goes first, then this piece.
      status = e.parallel->Drain();
      if (status == TNE_OK) status = SpeakHere(e, piece.data(), piece.size());
    }
    if (status != TNE_OK) return status;
  }
  return TNE_OK;
}

int32_t Speak(Engine& e, const char* text) {
  if (!e.started) return TNE_ERROR_NOT_STARTED;
  if (!e.output) return TNE_ERROR_NO_OUTPUT;
  if (!text) return TNE_ERROR_BAD_ARGUMENT;
  if (e.parallel && e.parallel->Failure()) {
    e.failureReported = true;
    return e.parallel->Failure();
  }
  size_t size = std::strlen(text);
  if (size == 0) return TNE_OK;
  const bool first = e.bytesSpoken == 0;
  e.bytesSpoken += size;
  int32_t status = first && size <= kPieceBytes ? SpeakHere(e, text, size) : SpeakOnWorkers(e, text, size);
  if (status != TNE_OK) e.failureReported = true;
  return status;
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
  for (const tne::ListedVoice& voice : tne::ListedVoices()) {
    list += voice.voice;
    list += '\t';
    list += voice.description;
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
