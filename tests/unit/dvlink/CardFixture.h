/*
 * Gives each test a fresh simulated card, made and attached with qlcard, and a binding to the
 * staged library that has found it. The environment variables point into the temporary folder
 * before SetUp runs, so neither the tool nor the library meets the user's own runtime folder or
 * settings. Progress goes to one global log, which SetUp clears and a test can use to cancel.
 */
#pragma once
// A temporary simulated Quillet attached to a private runtime folder, and the
// staged device library bound and initialised.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/DeviceBinding.h"
#include "platform/Process.h"
#include "support/SimulatedCard.h"
#include "support/TempDir.h"

namespace dvlink_test {

inline const std::string kStage = QUILLET_STAGE_DIR;

using testing_support::QlCard;

// What the progress callback saw.
struct ProgressLog {
  struct Call {
    int phase, done, total;
  };
  std::vector<Call> calls;
  int cancelAfter = -1;  // answer "cancel" from this call on (counted from 0)
};
inline ProgressLog progressLog;

inline int32_t RecordProgress(int32_t phase, int32_t, int32_t done, int32_t total, int32_t) {
  progressLog.calls.push_back({phase, done, total});
  // The call is already counted here. With cancelAfter = 1 the first call gives 1 > 1, so work
  // goes on, and the second gives 2 > 1 and cancels; 0 cancels at the first call.
  return progressLog.cancelAfter >= 0 && static_cast<int>(progressLog.calls.size()) > progressLog.cancelAfter;
}

class CardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    progressLog = ProgressLog{};
    card = temp / "card";
    ASSERT_EQ(QlCard({"create", card, "--serial", "4242", "--firmware", "1.4.0.7", "--capacity", "1M"}), 0);
    ASSERT_EQ(QlCard({"attach", card}), 0);
    ASSERT_TRUE(binding.Load()) << binding.LoadResult();
    ASSERT_EQ(binding.Initialize(&RecordProgress, 0), 1);
    ASSERT_NE(binding.IsConnected(), 0);
    std::memset(&options, 0, sizeof options);
    options.size = DV_SEND_OPTIONS_SIZE;
    options.key = DV_SEND_OPTIONS_KEY;
    dataFolder = temp / "data";
    std::filesystem::create_directories(dataFolder);
    // The options hold a bare pointer into dataFolder, so that string must not change while they
    // are in use.
    options.dataFolder = dataFolder.c_str();
  }

  int32_t ErrorNumber() {
    int32_t sub = 0;
    return binding.GetErrorNumber(sub);
  }
  int32_t SubCode() {
    int32_t sub = 0;
    binding.GetErrorNumber(sub);
    return sub;
  }
  std::string PcFile(const std::string& name, const std::string& content) { return temp.Write("pc/" + name, content); }
  std::string OnCard(const std::string& relative) const { return card + "/" + relative; }
  bool CardHas(const std::string& relative) const { return std::filesystem::exists(OnCard(relative)); }
  // Files under a card folder whose names begin with the temporary prefix.
  int TemporaryFiles(const std::string& relative = "") const {
    int n = 0;
    for (auto& e : std::filesystem::directory_iterator(OnCard(relative)))
      if (e.path().filename().string().rfind(".qltmp-", 0) == 0) ++n;
    return n;
  }
  int32_t Send(const std::string& pcPath, const std::string& devicePath, const char* title = nullptr) {
    return binding.SendFile(pcPath, devicePath, title, options, 0);
  }

  // Members are built in this order: the folder must exist before the variables that name paths in
  // it, and they must be set before the binding is made.
  testing_support::TempDir temp;
  testing_support::ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "run"};
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", temp / "config"};
  bool made = std::filesystem::create_directories(temp / "run");
  std::string card;
  std::string dataFolder;
  device::DeviceBinding binding{kStage};
  DvSendOptions options{};
};

}  // namespace dvlink_test
