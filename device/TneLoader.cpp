/*
 * Wraps a run-time loaded speech library behind typed calls. Load fills the library handle and the
 * entry pointer together, and each operation then goes through Call, which turns the strings and
 * records into pointer-wide arguments. The object keeps no record of start-up or open outputs, so
 * callers must keep the contract's order themselves, including shut-down before Unload.
 */
#include "device/TneLoader.h"

#include <dlfcn.h>

#include <cstdio>
#include <vector>

namespace device {

std::string TneLoader::LibraryPath(const std::string& commonFilesFolder) {
  return commonFilesFolder + "/ovr/bin/" TNE_LIBRARY_NAME;
}

bool TneLoader::Load(const std::string& commonFilesFolder) {
  if (IsLoaded()) return true;
  if (commonFilesFolder.empty()) return false;
  // RTLD_NOW makes unresolved symbols fail here rather than in the middle of a later call.
  void* library = dlopen(LibraryPath(commonFilesFolder).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return false;
  auto entry = reinterpret_cast<TneMainFunction>(dlsym(library, TNE_ENTRY_NAME));
  if (!entry) {
    // The handle is not in library_ yet, so Unload could not free it later.
    dlclose(library);
    return false;
  }
  library_ = library;
  entry_ = entry;
  return true;
}

void TneLoader::Unload() {
  // Clearing both members makes a second Unload, such as the destructor's, do nothing, and lets
  // Load run again.
  entry_ = nullptr;
  if (library_) dlclose(library_);
  library_ = nullptr;
}

int32_t TneLoader::Call(int32_t operation, TneArg a1, TneArg a2, TneArg a3, TneArg a4) const {
  if (!entry_) return TNE_ERROR_NOT_STARTED;
  return entry_(operation, a1, a2, a3, a4);
}

int32_t TneLoader::OpenOutput(const std::string& wavPath) const {
  // A null path means close, but c_str() is never null, so an empty path is refused here.
  if (wavPath.empty()) return TNE_ERROR_BAD_ARGUMENT;
  return Call(TNE_OP_OUTPUT, reinterpret_cast<TneArg>(wavPath.c_str()));
}

int32_t TneLoader::Speak(const std::string& utf8Text) const {
  // The text ends at its first NUL byte; anything behind an embedded one is not spoken.
  return Call(TNE_OP_SPEAK, reinterpret_cast<TneArg>(utf8Text.c_str()));
}

int32_t TneLoader::ReadSettings(TneSpeechSettings& settings) const {
  settings.structSize = sizeof(TneSpeechSettings);
  return Call(TNE_OP_SETTINGS, reinterpret_cast<TneArg>(&settings), TNE_SETTINGS_READ);
}

int32_t TneLoader::WriteSettings(const TneSpeechSettings& settings) const {
  // The copy lets structSize be set without touching the caller's const record.
  TneSpeechSettings copy = settings;
  copy.structSize = sizeof(TneSpeechSettings);
  return Call(TNE_OP_SETTINGS, reinterpret_cast<TneArg>(&copy), TNE_SETTINGS_WRITE);
}

std::string TneLoader::ListVoices() const {
  // The list grows with the installed voices; try a larger buffer when needed.
  for (size_t size = 64 * 1024; size <= 4 * 1024 * 1024; size *= 4) {
    // The sizes tried are 64 KB, 256 KB, 1 MB and 4 MB.
    std::vector<char> buffer(size);
    int32_t result = Call(TNE_OP_SETTINGS, reinterpret_cast<TneArg>(buffer.data()),
                          TNE_SETTINGS_LIST_VOICES, static_cast<TneArg>(size));
    if (result == TNE_OK) return buffer.data();
    if (result != TNE_ERROR_BUFFER_TOO_SMALL) break;
  }
  return {};
}

std::string TneLoader::ErrorText(int32_t code) {
  switch (code) {
    case TNE_OK: return "no error";
    case TNE_ERROR_UNKNOWN_OPERATION: return "unknown operation";
    case TNE_ERROR_NOT_STARTED: return "the synthesiser is not started";
    case TNE_ERROR_OUTPUT_ALREADY_OPEN: return "an output file is already open";
    case TNE_ERROR_NO_OUTPUT: return "no output file is open";
    case TNE_ERROR_CANNOT_CREATE_OUTPUT: return "the output file cannot be created";
    case TNE_ERROR_WRITE_FAILED: return "the output file cannot be written";
    case TNE_ERROR_BAD_ARGUMENT: return "an argument is out of range";
    case TNE_ERROR_SYNTHESIS: return "the speech library failed";
    case TNE_ERROR_SETTINGS_NOT_SAVED: return "the settings file cannot be written";
    case TNE_ERROR_UNKNOWN_VOICE: return "the voice is not installed";
    case TNE_ERROR_BUFFER_TOO_SMALL: return "the buffer is too small";
    default: {
      char text[48];
      // The cast prints negative codes as plain hex: -1 gives ffffffff.
      std::snprintf(text, sizeof text, "speech library status %08x", static_cast<unsigned>(code));
      return text;
    }
  }
}

}  // namespace device
