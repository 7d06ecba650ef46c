// CvSound.so: the preview of a protected audio book. Its title and
// description come from the book's header; its audio is protected and never
// decoded, so the sample that plays is the title and description spoken by
// the speech engine TNE.
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "AaHeader.h"
#include "FilterEntry.h"
#include "device/DvLink.h"
#include "device/PreviewPlugin.h"
#include "device/TneContract.h"

namespace {

// A short sample: the description is cut at a word near this many bytes.
constexpr size_t kSpokenDescription = 400;

char* Copy(const std::string& text) {
  if (text.empty()) return nullptr;
  return strdup(text.c_str());
}

std::string SampleText(const filters::AaInfo& info) {
  std::string description = info.description;
  if (description.size() > kSpokenDescription) {
    size_t end = description.rfind(' ', kSpokenDescription);
    if (end == std::string::npos || end == 0) {
      // No word to end at: never a broken character at the cut.
      end = kSpokenDescription;
      while (end > 0 && (static_cast<unsigned char>(description[end]) & 0xC0) == 0x80) --end;
    }
    description.erase(end);
  }
  if (info.title.empty()) return description;
  return description.empty() ? info.title : info.title + ". " + description;
}

// Speaks `text` into `wav` with TNE, started for this call when the program
// has not started it; false when there is no speech.
bool Speak(const std::string& text, const std::string& wav) {
  void* tne = dlopen((filters::OwnFolder() + "/common/ovr/bin/" TNE_LIBRARY_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!tne) return false;
  auto tneMain = reinterpret_cast<TneMainFunction>(dlsym(tne, TNE_ENTRY_NAME));
  bool spoken = false;
  if (tneMain) {
    bool startedHere = false;
    int32_t opened = tneMain(TNE_OP_OUTPUT, reinterpret_cast<TneArg>(wav.c_str()), 0, 0, 0);
    if (opened == TNE_ERROR_NOT_STARTED && tneMain(TNE_OP_STARTUP, 0, 0, 0, 0) == TNE_OK) {
      startedHere = true;
      opened = tneMain(TNE_OP_OUTPUT, reinterpret_cast<TneArg>(wav.c_str()), 0, 0, 0);
    }
    if (opened == TNE_OK) {
      spoken = tneMain(TNE_OP_SPEAK, reinterpret_cast<TneArg>(text.c_str()), 0, 0, 0) == TNE_OK;
      spoken = tneMain(TNE_OP_OUTPUT, 0, 0, 0, 0) == TNE_OK && spoken;
    }
    // The program's own speech stays as it was.
    if (startedHere) tneMain(TNE_OP_SHUTDOWN, 0, 0, 0, 0);
  }
  dlclose(tne);
  return spoken;
}

// A new, empty ".wav" in the temporary folder for the sample; empty when none can be made.
std::string NewSampleFile(const char* folder) {
  if (!folder || !*folder) return {};
  std::string path = std::string(folder) + "/cvsound-XXXXXX.wav";
  int fd = mkstemps(path.data(), 4);
  if (fd < 0) return {};
  close(fd);
  return path;
}

}  // namespace

FILTER_EXPORT int32_t GetPreview(const char* path, char** samplePath, char** title, char** description,
                                 const void* sendOptions) {
  if (samplePath) *samplePath = nullptr;
  if (title) *title = nullptr;
  if (description) *description = nullptr;
  if (!path) return 0;
  try {
    filters::AaInfo info;
    if (!filters::ReadAaHeader(path, info)) return 0;
    if (title) *title = Copy(info.title);
    if (description) *description = Copy(info.description);
    const std::string spoken = SampleText(info);
    const auto* options = static_cast<const DvSendOptions*>(sendOptions);
    if (samplePath && !spoken.empty() && options) {
      std::string wav = NewSampleFile(options->tempFolder);
      if (!wav.empty()) {
        if (Speak(spoken, wav)) *samplePath = Copy(wav);
        else unlink(wav.c_str());
      }
    }
    return 1;
  } catch (...) {  // out of memory: a failure, never an exception across the C edge
    for (char** out : {samplePath, title, description}) {
      if (out) {
        std::free(*out);
        *out = nullptr;
      }
    }
    return 0;
  }
}
