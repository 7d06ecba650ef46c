#pragma once
// The single-instance lock: a named lock file in the runtime folder that the
// first process holds (flock) for its whole life. The kernel drops the lock
// when the process ends, however it ends, so a crash never leaves the name
// taken. The launcher asks the same name to learn whether the program runs.
#include <string>

namespace platform {

inline constexpr char kTransferInstanceName[] = "3F1C9A27-6B4E-4d21-9C8A-5E7B2D0F4A61";
inline constexpr char kLauncherInstanceName[] = "{8E2B5D14-A7C3-4f69-B0D2-71E4C9A6358F}";

class InstanceLock {
 public:
  // Takes the lock of the name in `folder` (the runtime folder when empty).
  explicit InstanceLock(const std::string& name, const std::string& folder = {});
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another process holds the lock.
  bool AlreadyExisted() const { return alreadyExisted_; }

 private:
  int fd_ = -1;
  bool alreadyExisted_ = false;
};

// Whether some process holds the lock of the name, without taking it.
bool IsInstanceRunning(const std::string& name, const std::string& folder = {});

}  // namespace platform
