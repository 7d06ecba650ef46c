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

#include <filesystem>

#include "support/TempDir.h"

namespace testing_support {

// A private place for one test: its own runtime, settings, data and cache
// folders (so attached cards and settings never leak between tests), silent
// audio, and a simulated card made and attached there.
class CardSandbox {
 public:
  CardSandbox() { std::filesystem::create_directories(temp / "run"); }
  // Makes and attaches the card "card" with the capacity; true when it worked.
  bool AttachCard(const std::string& capacity = "8M") {
    card = temp / "card";
    return QlCard({"create", card, "--capacity", capacity}) == 0 && QlCard({"attach", card}) == 0;
  }

  TempDir temp;
  ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "run"};
  ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  ScopedEnv data{"XDG_DATA_HOME", temp / "data"};
  ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  ScopedEnv audio{"SDL_AUDIODRIVER", "dummy"};
  std::string card;
};

}  // namespace testing_support
