#pragma once
// Runs the staged program ql as a real process in a private sandbox: its own
// runtime, settings, data and cache folders, and the automation seam that
// logs every message instead of showing it.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "support/SimulatedCard.h"
#include "support/TempDir.h"

namespace e2e {

class QlSandbox {
 public:
  QlSandbox()
      : runtime_("XDG_RUNTIME_DIR", dir_ / "runtime"),
        config_("XDG_CONFIG_HOME", dir_ / "config"),
        data_("XDG_DATA_HOME", dir_ / "data"),
        cache_("XDG_CACHE_HOME", dir_ / "cache"),
        log_("QL_PROMPT_LOG", dir_ / "prompts.log"),
        audio_("SDL_AUDIODRIVER", "dummy") {
    std::filesystem::create_directories(dir_ / "runtime");
    std::filesystem::permissions(dir_ / "runtime", std::filesystem::perms::owner_all);
    programFolder_ = QUILLET_STAGE_DIR;
  }

  // Runs a copy of the staged program folder, to be changed by the test.
  std::string CopyProgramFolder() {
    std::string copy = dir_ / "program";
    std::filesystem::copy(QUILLET_STAGE_DIR, copy, std::filesystem::copy_options::recursive);
    programFolder_ = copy;
    return copy;
  }

  int Start(const std::vector<std::string>& args) {
    std::vector<std::string> argv{programFolder_ + "/ql"};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::StartProcess(argv);
  }
  // Runs ql to its end; nothing when it did not end within the time.
  std::optional<int> Run(const std::vector<std::string>& args, int timeoutMs = 60000) {
    std::vector<std::string> argv{programFolder_ + "/ql"};
    argv.insert(argv.end(), args.begin(), args.end());
    return platform::RunProcess(argv, timeoutMs);
  }

  // Runs ql to its end with its standard output and error kept in `output`.
  std::optional<int> RunCapturing(const std::vector<std::string>& args, std::string& output, int timeoutMs = 60000) {
    std::vector<std::string> argv{programFolder_ + "/ql"};
    argv.insert(argv.end(), args.begin(), args.end());
    platform::ProcessOptions options;
    options.outputFile = dir_ / "output.txt";
    auto code = platform::RunProcess(argv, timeoutMs, options);
    output = testing_support::TempDir::Read(dir_ / "output.txt");
    return code;
  }

  std::string Log() const { return testing_support::TempDir::Read(dir_ / "prompts.log"); }
  // Waits until the log holds the text.
  bool WaitForLog(const std::string& text, int timeoutMs = 30000) const {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
      if (Log().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Makes and attaches a simulated card; its folder.
  std::string AttachCard(const std::vector<std::string>& options = {}) {
    std::string card = dir_ / ("card" + std::to_string(++cards_));
    std::vector<std::string> create{"create", card};
    create.insert(create.end(), options.begin(), options.end());
    testing_support::QlCard(create);
    testing_support::QlCard({"attach", card});
    return card;
  }
  std::string SettingsPath() const { return dir_ / "config/OVR/Quillet Transfer/settings.ini"; }
  std::string RuntimeFolder() const { return dir_ / "runtime/quillet-transfer"; }
  const testing_support::TempDir& Dir() const { return dir_; }

 private:
  testing_support::TempDir dir_;
  testing_support::ScopedEnv runtime_, config_, data_, cache_, log_, audio_;
  std::string programFolder_;
  int cards_ = 0;
};

// Removes a variable from the environment for the life of the object.
class UnsetEnv {
 public:
  explicit UnsetEnv(const char* name) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    unsetenv(name);
  }
  ~UnsetEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Waits until the condition holds; false when it did not within the time.
template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = 30000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return condition();
}

// A first instance with its window, ended with the test.
class FirstInstance {
 public:
  FirstInstance(QlSandbox& box, const std::string& answers = {}) : answers_("QL_PROMPT_ANSWERS", answers) {
    pid_ = box.Start({});
  }
  ~FirstInstance() { platform::KillProcess(pid_); }
  int Pid() const { return pid_; }
  // Nothing while it still runs.
  std::optional<int> ExitCode(int waitMs) { return platform::WaitForProcess(pid_, waitMs); }

 private:
  testing_support::ScopedEnv answers_;
  int pid_;
};

}  // namespace e2e
