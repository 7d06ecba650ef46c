/*
 * Loads the speech, audio and braille engines from one folder and gives them back. The two
 * factory-made engines share CreateComponent, which yields an object together with the library
 * handle it depends on, while TNE goes through its own loader. A release clears both the object
 * and its handle, so that engine can be created again afterwards.
 */
#include "device/EngineBindings.h"

#include <dlfcn.h>

namespace device {
namespace {

// Opens a component library and makes its object with the named factory.
// On any failure nothing stays loaded.
template <class Engine, class Factory>
Engine* CreateComponent(const std::string& path, const char* factoryName, uint32_t version,
                        void*& library) {
  // RTLD_NOW makes a library with unresolved functions fail here instead of in a later call;
  // RTLD_LOCAL keeps its symbols from libraries loaded afterwards.
  library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return nullptr;
  auto factory = reinterpret_cast<Factory>(dlsym(library, factoryName));
  Engine* engine = factory ? factory(version) : nullptr;
  if (!engine) {
    dlclose(library);
    library = nullptr;
  }
  return engine;
}

}  // namespace

EngineBindings::EngineBindings(std::string commonFilesFolder)
    : commonFilesFolder_(std::move(commonFilesFolder)) {}

std::string EngineBindings::EngineFolder() const { return commonFilesFolder_ + "/ovr/bin"; }

std::string EngineBindings::QbxTablePath() const { return EngineFolder() + "/" QBX_TABLE_FILE_NAME; }

bool EngineBindings::CreateQbx() {
  if (qbx_) return true;
  // An empty folder would turn the path into "/ovr/bin/...", which starts at the file system's
  // root.
  if (commonFilesFolder_.empty()) return false;
  qbx_ = CreateComponent<QbxEngine, CreateQbxFunction>(EngineFolder() + "/" QBX_LIBRARY_NAME,
                                                       QBX_FACTORY_NAME, QBX_INTERFACE_VERSION, qbxLibrary_);
  return qbx_ != nullptr;
}

bool EngineBindings::CreateMurmex() {
  if (murmex_) return true;
  if (commonFilesFolder_.empty()) return false;
  murmex_ = CreateComponent<MurmexEngine, CreateMurmexFunction>(
      EngineFolder() + "/" MURMEX_LIBRARY_NAME, MURMEX_FACTORY_NAME, MURMEX_INTERFACE_VERSION, murmexLibrary_);
  return murmex_ != nullptr;
}

bool EngineBindings::LoadTne() { return tne_.Load(commonFilesFolder_); }

void EngineBindings::ReleaseQbx() {
  // The object goes first because its code lives in the library that dlclose may unmap.
  if (qbx_) qbx_->Release();
  qbx_ = nullptr;
  if (qbxLibrary_) dlclose(qbxLibrary_);
  qbxLibrary_ = nullptr;
}

void EngineBindings::ReleaseMurmex() {
  if (murmex_) murmex_->Release();
  murmex_ = nullptr;
  if (murmexLibrary_) dlclose(murmexLibrary_);
  murmexLibrary_ = nullptr;
}

void EngineBindings::ShutDownTne() {
  if (!tne_.IsLoaded()) return;
  tne_.Shutdown();
  tne_.Unload();
}

void EngineBindings::ReleaseAll() {
  ShutDownTne();
  ReleaseQbx();
  ReleaseMurmex();
}

}  // namespace device
