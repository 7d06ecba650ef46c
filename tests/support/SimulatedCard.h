#pragma once
// Runs the staged qlcard, which makes, attaches and detaches simulated cards.
#include <string>
#include <vector>

#include "platform/Process.h"

namespace testing_support {

// The exit code of `qlcard ARGS...` (-1 when it did not run or end).
inline int QlCard(std::vector<std::string> args) {
  args.insert(args.begin(), std::string(QUILLET_STAGE_DIR) + "/qlcard");
  platform::ProcessOptions options;
  options.quiet = true;
  return platform::RunProcess(args, 20000, options).value_or(-1);
}

}  // namespace testing_support
