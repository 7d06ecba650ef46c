#pragma once
// The main window's controller on a simulated Quillet: the staged device
// library and engines, a temporary card attached to a private runtime
// folder, a window on paper and scripted message boxes.
#include <atomic>
#include <filesystem>
#include <thread>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/CQLUI.h"
#include "core/ScriptedPrompter.h"
#include "core/WorkThread.h"
#include "platform/Process.h"
#include "support/FakeView.h"
#include "support/SimulatedCard.h"
#include "support/TempDir.h"

namespace window_test {

inline const std::string kStage = QUILLET_STAGE_DIR;

using testing_support::QlCard;

// A progress window that records what it was told and cancels on request.
class FakeProgress : public app::ProgressWindow {
 public:
  struct Log {
    std::vector<std::string> captions;
    std::vector<std::pair<int, int>> updates;
    // The number counts across every window sharing this log: with 3, the fourth update recorded
    // returns false, whichever window receives it. A negative value never cancels.
    int cancelAtUpdate = -1;  // Update number (from 0) that sees Cancel
    int opened = 0;
  };
  FakeProgress(Log& log, std::atomic<int>& offThread) : log_(log), offThread_(offThread) { ++log_.opened; }
  ~FakeProgress() override { Touch(); }
  bool Update(int position, int range) override {
    Touch();
    log_.updates.push_back({position, range});
    // The update is already in the list, so its own number is size minus one, hence the strict
    // comparison.
    if (log_.cancelAtUpdate >= 0 && static_cast<int>(log_.updates.size()) > log_.cancelAtUpdate) cancelled_ = true;
    return !cancelled_;
  }
  bool WasCancelled() const override { return cancelled_; }
  void SetText(const std::string&) override {}
  void SetCaption(const std::string& caption) override {
    Touch();
    log_.captions.push_back(caption);
  }

 private:
  void Touch() {
    if (std::this_thread::get_id() != windowThread_) ++offThread_;
  }
  Log& log_;
  std::atomic<int>& offThread_;
  // Taken from the thread that constructs the window; a window opened on a worker is caught by the
  // factory's own check in Open, not by Touch.
  std::thread::id windowThread_ = std::this_thread::get_id();
  bool cancelled_ = false;
};

class FakeProgressFactory : public app::ProgressFactory {
 public:
  FakeProgress::Log log;
  std::atomic<int> callsOffWindowThread{0};
  std::unique_ptr<app::ProgressWindow> Open(const std::string& caption, bool) override {
    if (std::this_thread::get_id() != windowThread_) ++callsOffWindowThread;
    log.captions.push_back(caption);
    return std::make_unique<FakeProgress>(log, callsOffWindowThread);
  }

 private:
  std::thread::id windowThread_ = std::this_thread::get_id();
};

class WindowOnCard : public ::testing::Test, protected testing_support::CardSandbox {
 protected:
  void SetUp() override {
    ASSERT_TRUE(AttachCard(capacity));
    window.SetView(&view);
    window.SetDialogs(&view);
    window.SetProgressFactory(&progress);
    // Long work runs on a worker, as under the real window.
    window.SetWorkThread(&work);
    window.Settings().Load(store, utilities.GetTempFolder());
    window.SetConfigStore(&store);
    ASSERT_TRUE(window.InitializeComponents()) << ::testing::PrintToString(prompter.Texts());
    ASSERT_TRUE(window.IsConnected());
    // Drops what start-up said, so a test's expectations see only its own messages.
    prompter.Clear();
  }

  void TearDown() override {
    EXPECT_EQ(view.callsOffWindowThread.load(), 0) << "the window was reached from the worker";
    EXPECT_EQ(progress.callsOffWindowThread.load(), 0) << "a progress window was reached from the worker";
    window.SetWorkThread(nullptr);
  }

  std::string PcFile(const std::string& name, const std::string& content = "text\n") {
    return temp.Write("pc/" + name, content);
  }
  std::string OnCard(const std::string& relative) const { return card + "/" + relative; }
  bool CardHas(const std::string& relative) const { return std::filesystem::exists(OnCard(relative)); }
  // Selects the list lines whose texts are given.
  void Select(const std::vector<std::string>& texts) {
    view.selected.clear();
    // Indexes follow list order: items A, B, A with "A" wanted select 0 and 2. A text not in the
    // list selects nothing.
    for (size_t i = 0; i < view.items.size(); ++i) {
      for (const auto& t : texts)
        if (view.items[i].text == t) view.selected.push_back(static_cast<int>(i));
    }
  }

  // SetUp reads this, so a derived fixture has to change it before that runs, for instance in its
  // constructor.
  std::string capacity = "8M";
  core::ProgramUtilities utilities{kStage + "/ql"};
  core::ScriptedPrompter prompter;
  platform::MemoryConfigStore store;
  core::WaitingWorkThread work;
  // Must stay declared after utilities and prompter, which its constructor receives.
  app::CQLUI window{utilities, prompter};
  testing_support::FakeView view;
  FakeProgressFactory progress;
};

}  // namespace window_test
