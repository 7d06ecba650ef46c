#pragma once
// The outside components the program binds and starts before its window
// opens: the device library, the braille translator, the audio engine and
// the speech synthesiser. The start-up sequence talks to them through this
// interface; the program uses the real bindings, tests a scripted fake.
#include <cstdint>
#include <string>

namespace app {

class StartupComponents {
 public:
  virtual ~StartupComponents() = default;

  // Binds the device library. On failure `missingEntry` is -1 when the
  // library itself could not be loaded, else the position of the first
  // entry point it lacks.
  virtual bool LoadDeviceLibrary(int& missingEntry) = 0;
  // Starts the library with the progress callback.
  virtual bool InitializeDevice() = 0;
  virtual bool CreateBrailleTranslator() = 0;
  virtual bool SetBrailleTable(const std::string& tablePath) = 0;
  virtual void ReleaseBrailleTranslator() = 0;
  virtual bool CreateAudioEngine() = 0;
  virtual bool StartAudioTransport() = 0;
  virtual bool LoadSpeech() = 0;
  // The synthesiser's start-up; non-zero is its error code.
  virtual uint32_t StartSpeech() = 0;
  virtual void SpeechStarted() = 0;
  virtual void SetAudioWorkingFolder(const std::string& folder) = 0;
  // The device handle (0: no device) and the library's last error number.
  virtual uint32_t IsConnected() = 0;
  virtual int DeviceErrorNumber() = 0;
};

}  // namespace app
