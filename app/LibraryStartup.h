/*
 * Carries out the StartupComponents steps by handing them to the device binding or to the engine
 * bindings. The object keeps no state of its own beyond those two references and the progress
 * callback, which waits here until InitializeDevice passes it on.
 */
#pragma once
// The start-up steps done with the real libraries: the device library
// through its binding, the engines through theirs.
#include "app/StartupComponents.h"
#include "device/DeviceBinding.h"
#include "device/EngineBindings.h"

namespace app {

class LibraryStartup : public StartupComponents {
 public:
  LibraryStartup(device::DeviceBinding& device, device::EngineBindings& engines, DvProgressCallback callback)
      : device_(device), engines_(engines), callback_(callback) {}

  // Writes `missingEntry` only on failure; after a successful load the caller's value is
  // untouched.
  bool LoadDeviceLibrary(int& missingEntry) override;
  bool InitializeDevice() override { return device_.Initialize(callback_, 0) != 0; }
  bool CreateBrailleTranslator() override { return engines_.CreateQbx(); }
  bool SetBrailleTable(const std::string& tablePath) override;
  void ReleaseBrailleTranslator() override { engines_.ReleaseQbx(); }
  bool CreateAudioEngine() override { return engines_.CreateMurmex(); }
  bool StartAudioTransport() override;
  bool LoadSpeech() override { return engines_.LoadTne(); }
  uint32_t StartSpeech() override { return static_cast<uint32_t>(engines_.Tne().Startup()); }
  void SpeechStarted() override { engines_.Tne().AfterStartup(); }
  void SetAudioWorkingFolder(const std::string& folder) override;
  uint32_t IsConnected() override { return static_cast<uint32_t>(device_.IsConnected()); }
  int DeviceErrorNumber() override {
    // The binding also fills in a second number, which is dropped here.
    int32_t sub = 0;
    return device_.GetErrorNumber(sub);
  }

 private:
  // Both bindings are references, so they must outlive this object.
  device::DeviceBinding& device_;
  device::EngineBindings& engines_;
  DvProgressCallback callback_;
};

}  // namespace app
