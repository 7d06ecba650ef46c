#pragma once
// The outside components of one run of the program, bound and started by the
// start-up sequence and released in the window's destruction order.
#include <memory>

#include "app/StartupComponents.h"

namespace app {

class CQLUI;
class ProgramUtilities;

class ComponentSet : public StartupComponents {
 public:
  // The window whose progress operation the device library's callback reaches.
  virtual void SetProgressTarget(CQLUI* window) = 0;
};

// The real components, found below the program folder.
std::unique_ptr<ComponentSet> MakeComponentSet(ProgramUtilities& utilities);

}  // namespace app
