#pragma once
// A scripted set of start-up components: each step succeeds unless told to
// fail, and every call is recorded.
#include <string>
#include <vector>

#include "app/StartupComponents.h"

namespace testing_support {

class FakeComponents : public app::StartupComponents {
 public:
  std::string failAt;         // the step that fails
  int missingEntry = -1;      // for a failing device library
  uint32_t speechError = 0x1234abcd;
  uint32_t deviceHandle = 0;  // what the connection check answers
  int deviceError = 0;
  std::vector<std::string> calls;

  bool Step(const std::string& name) {
    calls.push_back(name);
    return failAt != name;
  }
  bool LoadDeviceLibrary(int& missing) override {
    missing = missingEntry;
    return Step("LoadDeviceLibrary");
  }
  bool InitializeDevice() override { return Step("InitializeDevice"); }
  bool CreateBrailleTranslator() override { return Step("CreateBrailleTranslator"); }
  bool SetBrailleTable(const std::string& path) override {
    tablePath = path;
    return Step("SetBrailleTable");
  }
  void ReleaseBrailleTranslator() override { Step("ReleaseBrailleTranslator"); }
  bool CreateAudioEngine() override { return Step("CreateAudioEngine"); }
  bool StartAudioTransport() override { return Step("StartAudioTransport"); }
  bool LoadSpeech() override { return Step("LoadSpeech"); }
  uint32_t StartSpeech() override { return Step("StartSpeech") ? 0 : speechError; }
  void SpeechStarted() override { Step("SpeechStarted"); }
  void SetAudioWorkingFolder(const std::string& folder) override {
    workingFolder = folder;
    Step("SetAudioWorkingFolder");
  }
  uint32_t IsConnected() override {
    Step("IsConnected");
    return deviceHandle;
  }
  int DeviceErrorNumber() override { return deviceError; }

  std::string tablePath;
  std::string workingFolder;
};

}  // namespace testing_support
