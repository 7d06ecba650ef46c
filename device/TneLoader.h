#pragma once
// Loads the speech synthesiser TNE (tne.so in <common files>/ovr/bin) and
// calls its one entry point. The entry is resolved once, at load; a library
// without it is freed again and counts as not loaded.
#include <cstdint>
#include <string>

#include "device/TneContract.h"

namespace device {

class TneLoader {
 public:
  TneLoader() = default;
  ~TneLoader() { Unload(); }
  TneLoader(const TneLoader&) = delete;
  TneLoader& operator=(const TneLoader&) = delete;

  // The path of the library below the common files folder.
  static std::string LibraryPath(const std::string& commonFilesFolder);

  // Loads the library and resolves TneMain; true when both worked. A loaded
  // loader answers true at once.
  bool Load(const std::string& commonFilesFolder);
  bool IsLoaded() const { return entry_ != nullptr; }

  // Calls TneMain; TNE_ERROR_NOT_STARTED when the library is not loaded.
  int32_t Call(int32_t operation, TneArg a1 = 0, TneArg a2 = 0, TneArg a3 = 0, TneArg a4 = 0) const;

  // The named operations of the contract.
  int32_t Startup() const { return Call(TNE_OP_STARTUP); }
  int32_t AfterStartup() const { return Call(TNE_OP_AFTER_STARTUP); }
  int32_t OpenOutput(const std::string& wavPath) const;
  int32_t CloseOutput() const { return Call(TNE_OP_OUTPUT, 0); }
  int32_t Speak(const std::string& utf8Text) const;
  int32_t ReadSettings(TneSpeechSettings& settings) const;
  int32_t WriteSettings(const TneSpeechSettings& settings) const;
  // The voices, one "<voice>\t<description>" a line; empty on failure.
  std::string ListVoices() const;
  int32_t Shutdown() const { return Call(TNE_OP_SHUTDOWN); }

  // Frees the library (without calling shut-down first).
  void Unload();

  // Words for a TNE result code.
  static std::string ErrorText(int32_t code);

 private:
  void* library_ = nullptr;
  TneMainFunction entry_ = nullptr;
};

}  // namespace device
