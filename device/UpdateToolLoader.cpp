/*
 * Opens the update tool's library for one tool at a time: Create first releases the previous tool,
 * so a pointer from an earlier call must not be used again.
 */
#include "device/UpdateToolLoader.h"

#include <dlfcn.h>

namespace device {

UpdateTool* UpdateToolLoader::Create(UpdateMessageFunction show, void* context) {
  Release();
  if (engineFolder_.empty()) return nullptr;
  library_ = dlopen((engineFolder_ + "/" UPDATE_TOOL_LIBRARY_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_) return nullptr;
  auto factory = reinterpret_cast<CreateUpdateToolFunction>(dlsym(library_, UPDATE_TOOL_FACTORY_NAME));
  tool_ = factory ? factory(UPDATE_TOOL_INTERFACE_VERSION, show, context) : nullptr;
  if (!tool_) Release();
  return tool_;
}

void UpdateToolLoader::Release() {
  // The tool's code lives in the library, so it must go before dlclose.
  if (tool_) tool_->Release();
  tool_ = nullptr;
  if (library_) dlclose(library_);
  library_ = nullptr;
}

}  // namespace device
