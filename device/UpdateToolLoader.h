#pragma once
// The run-time binding of the update tool (device/UpdateTool.h): loads
// qlupdate.so from the engine folder for one use and frees it afterwards.
#include <string>

#include "device/UpdateTool.h"

namespace device {

class UpdateToolLoader {
 public:
  explicit UpdateToolLoader(std::string engineFolder) : engineFolder_(std::move(engineFolder)) {}
  ~UpdateToolLoader() { Release(); }
  UpdateToolLoader(const UpdateToolLoader&) = delete;
  UpdateToolLoader& operator=(const UpdateToolLoader&) = delete;

  // Loads the library and makes the tool; none when the library, its
  // factory or a tool of this interface version is missing.
  UpdateTool* Create(UpdateMessageFunction show, void* context);
  // Releases the tool and frees the library.
  void Release();

 private:
  std::string engineFolder_;
  void* library_ = nullptr;
  UpdateTool* tool_ = nullptr;
};

}  // namespace device
