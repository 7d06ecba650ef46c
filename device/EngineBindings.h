#pragma once
// The three engines of the main window: the speech synthesiser TNE (a
// library with one entry point), the audio engine Murmex and the braille
// translator QBX (libraries with a factory that makes the engine object).
// All live in <common files folder>/ovr/bin. The bindings own what they
// load and give it back in the order the main window does when it goes:
// TNE is shut down, then the translator and then the audio engine are
// released.
#include <string>

#include "device/MurmexEngine.h"
#include "device/QbxEngine.h"
#include "device/TneLoader.h"

namespace device {

class EngineBindings {
 public:
  explicit EngineBindings(std::string commonFilesFolder);
  ~EngineBindings() { ReleaseAll(); }
  EngineBindings(const EngineBindings&) = delete;
  EngineBindings& operator=(const EngineBindings&) = delete;

  // <common files>/ovr/bin, where the engines and the table file lie.
  std::string EngineFolder() const;
  // The braille translator's table file in the engine folder.
  std::string QbxTablePath() const;

  // Each creates its engine once; true when it is there (a second call
  // answers true at once). A library without its factory, or a factory that
  // makes nothing, is freed and counts as not created.
  bool CreateQbx();
  bool CreateMurmex();
  // Loads TNE (see TneLoader); start-up is the caller's next step.
  bool LoadTne();

  QbxEngine* Qbx() const { return qbx_; }
  MurmexEngine* Murmex() const { return murmex_; }
  TneLoader& Tne() { return tne_; }

  void ReleaseQbx();
  void ReleaseMurmex();
  // Shuts TNE down and frees it (nothing when it was not loaded).
  void ShutDownTne();
  // Everything, in the main window's order: TNE, QBX, Murmex.
  void ReleaseAll();

 private:
  std::string commonFilesFolder_;
  TneLoader tne_;
  void* qbxLibrary_ = nullptr;
  QbxEngine* qbx_ = nullptr;
  void* murmexLibrary_ = nullptr;
  MurmexEngine* murmex_ = nullptr;
};

}  // namespace device
