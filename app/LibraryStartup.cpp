/*
 * Does the start-up steps that need more than a forwarded call: a null engine pointer and a
 * negative engine result both come back as false, so callers cannot tell them apart.
 */
#include "app/LibraryStartup.h"

namespace app {

bool LibraryStartup::LoadDeviceLibrary(int& missingEntry) {
  if (device_.Load()) return true;
  missingEntry = device_.LoadResult();
  return false;
}

bool LibraryStartup::SetBrailleTable(const std::string& tablePath) {
  QbxEngine* qbx = engines_.Qbx();
  return qbx && qbx->LoadTable(tablePath.c_str()) >= 0;
}

bool LibraryStartup::StartAudioTransport() {
  MurmexEngine* murmex = engines_.Murmex();
  return murmex && murmex->StartTransport(-1, 0) >= 0;
}

void LibraryStartup::SetAudioWorkingFolder(const std::string& folder) {
  if (MurmexEngine* murmex = engines_.Murmex()) murmex->SetWorkingFolder(folder.c_str());
}

}  // namespace app
