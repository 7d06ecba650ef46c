#include "app/ComponentSet.h"

#include "app/ProgramUtilities.h"

namespace app {
namespace {

// The device library and the engines are not bound in this build yet: the
// start-up sequence reports the library as missing.
class UnboundComponents : public ComponentSet {
 public:
  void SetProgressTarget(CQLUI*) override {}
  bool LoadDeviceLibrary(int& missingEntry) override {
    missingEntry = -1;
    return false;
  }
  bool InitializeDevice() override { return false; }
  bool CreateBrailleTranslator() override { return false; }
  bool SetBrailleTable(const std::string&) override { return false; }
  void ReleaseBrailleTranslator() override {}
  bool CreateAudioEngine() override { return false; }
  bool StartAudioTransport() override { return false; }
  bool LoadSpeech() override { return false; }
  uint32_t StartSpeech() override { return 1; }
  void SpeechStarted() override {}
  void SetAudioWorkingFolder(const std::string&) override {}
  uint32_t IsConnected() override { return 0; }
  int DeviceErrorNumber() override { return 0; }
};

}  // namespace

std::unique_ptr<ComponentSet> MakeComponentSet(ProgramUtilities&) { return std::make_unique<UnboundComponents>(); }

}  // namespace app
