// The device coming and going: which handling runs, when it waits for an open
// box, the end of a run that began with the device, and the idle reminder.
#include <gtest/gtest.h>

#include <functional>

#include "FakeComponents.h"
#include "app/CQLUI.h"
#include "core/ScriptedPrompter.h"
#include "support/FakeView.h"
#include "support/TempDir.h"

using testing_support::FakeComponents;
using testing_support::FakeView;
using testing_support::ScopedEnv;
using testing_support::TempDir;

namespace {

// A message box that runs something while it is open, as the event loop does.
class BoxWithEvents : public core::ScriptedPrompter {
 public:
  std::function<void()> whileOpen;
  core::PromptResult Show(const std::string& text, const core::PromptOptions& options) override {
    if (whileOpen) whileOpen();
    return ScriptedPrompter::Show(text, options);
  }
};

struct Sound {
  std::string name;
  bool wait;
  bool operator==(const Sound&) const = default;
};

class ConnectionTest : public ::testing::Test {
 protected:
  TempDir home;
  ScopedEnv data{"XDG_DATA_HOME", home / "data"};
  core::ProgramUtilities utilities{home / "prog/ql"};
  BoxWithEvents prompter;
  FakeComponents components;
  FakeView view;
  app::CQLUI window{utilities, prompter, &components};
  std::vector<Sound> sounds;

  void Start(uint32_t handle) {
    components.deviceHandle = handle;
    window.GetSounds().SetObserver([this](const std::string& name, int, bool wait) { sounds.push_back({name, wait}); });
    ASSERT_TRUE(window.InitializeComponents());
    window.SetView(&view);
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const Sound& s : sounds) n += s.name == name;
    return n;
  }
  // The device library's answer changes and a second ql says so.
  void DeviceChange(uint32_t handle) {
    components.deviceHandle = handle;
    window.CheckDeviceConnection();
  }
};

TEST_F(ConnectionTest, TheRunEndsOnlyWhenItBeganWithTheDevice) {
  struct Case {
    uint32_t atStart;
    std::vector<uint32_t> changes;
    std::vector<Sound> sounds;  // after start-up
    bool ended;
  };
  const Case cases[] = {
      // Started with the Quillet, then removed: the sound plays to its end, then the run ends.
      {7, {0}, {{"Disconnected.wav", true}}, true},
      // Started without it: attached and removed, the window stays.
      {0, {7, 0}, {{"Connected.wav", false}, {"Disconnected.wav", false}}, false},
      // Two changes with the same answer run the handling once.
      {0, {7, 7}, {{"Connected.wav", false}}, false},
      {7, {7}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.changes));
    FakeComponents parts;
    parts.deviceHandle = c.atStart;
    FakeView shown;
    core::ScriptedPrompter boxes;
    app::CQLUI w(utilities, boxes, &parts);
    std::vector<Sound> heard;
    w.GetSounds().SetObserver([&heard](const std::string& name, int, bool wait) { heard.push_back({name, wait}); });
    ASSERT_TRUE(w.InitializeComponents());
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].name, c.atStart ? "Connected.wav" : "Disconnected.wav") << "start-up says the state";
    heard.clear();
    w.SetView(&shown);
    for (uint32_t handle : c.changes) {
      parts.deviceHandle = handle;
      w.CheckDeviceConnection();
    }
    EXPECT_EQ(heard, c.sounds);
    EXPECT_EQ(shown.closed, c.ended);
    EXPECT_EQ(w.DeviceSerial(), "") << "no serial while away (and the fake has none)";
  }
}

TEST_F(ConnectionTest, AChangeDuringAMessageBoxRunsOnceAtTheNextTickAfterIt) {
  Start(0);
  sounds.clear();
  bool connectedDuringBox = false;
  bool boxShown = false;
  prompter.whileOpen = [&] {
    // Only the user's box; the connected handling may show boxes of its own.
    if (boxShown) return;
    boxShown = true;
    view.enabled = false;  // the box disables the window under it
    DeviceChange(7);
    DeviceChange(7);  // the launcher may say it twice
    connectedDuringBox = Count("Connected.wav") > 0;
    EXPECT_TRUE(window.DeviceCheckDeferred());
    view.enabled = true;
  };
  window.ShowMessage("Something to read.");
  EXPECT_FALSE(connectedDuringBox) << "nothing is handled inside the box";
  EXPECT_EQ(Count("Connected.wav"), 0);
  // The next tick of the 500-millisecond timer runs the check.
  window.OnTimer();
  EXPECT_EQ(Count("Connected.wav"), 1);
  EXPECT_FALSE(window.DeviceCheckDeferred());
  EXPECT_TRUE(window.IsConnected());
  window.OnTimer();
  window.CheckDeviceConnection();
  EXPECT_EQ(Count("Connected.wav"), 1) << "the connected handling runs once";
}

TEST_F(ConnectionTest, AwaitingRemovalAfterAnUpdateHandlesItAtOnceEvenUnderADialog) {
  Start(7);
  sounds.clear();
  view.enabled = false;
  window.SetAwaitingDisconnection(true);
  DeviceChange(0);
  EXPECT_FALSE(window.DeviceCheckDeferred());
  EXPECT_EQ(sounds, (std::vector<Sound>{{"Disconnected.wav", true}}));
  EXPECT_TRUE(view.closed);
}

TEST_F(ConnectionTest, TheIdleSoundPlaysOnceAMinuteOnlyWhileConnectedAndReady) {
  Start(7);
  sounds.clear();
  for (int i = 0; i < 119; ++i) window.OnTimer();
  EXPECT_EQ(Count("idle.wav"), 0);
  window.OnTimer();
  ASSERT_EQ(Count("idle.wav"), 1) << "120 ticks of half a second";
  EXPECT_TRUE(sounds.back().wait) << "the reminder plays to its end";
  for (int i = 0; i < 100; ++i) window.OnTimer();
  window.ResetIdleCount();  // a key
  for (int i = 0; i < 119; ++i) window.OnTimer();
  EXPECT_EQ(Count("idle.wav"), 1) << "a key starts the minute again";

  view.enabled = false;  // a dialog is open
  for (int i = 0; i < 300; ++i) window.OnTimer();
  EXPECT_EQ(Count("idle.wav"), 1);
  view.enabled = true;
  DeviceChange(0);
  for (int i = 0; i < 300; ++i) window.OnTimer();
  EXPECT_EQ(Count("idle.wav"), 1) << "no reminder without the Quillet";
}

TEST_F(ConnectionTest, AMediumMovesThePcBrowserThereAndBackWhenItLeaves) {
  Start(0);
  window.SetMediaWait(2, 1);
  std::string medium = home / "media/DISC";
  std::filesystem::create_directories(medium + "/docs");
  std::filesystem::create_directories(home / "work");
  view.pcFolder = home / "work";
  window.OnMediaChange(medium, false);
  EXPECT_EQ(view.pcFolder, medium);
  EXPECT_EQ(window.SavedPcFolder(), home / "work");

  view.pcFolder = medium + "/docs";  // the user went deeper
  window.OnMediaChange(medium + "/", true);
  EXPECT_EQ(view.pcFolder, home / "work");

  // A medium that never appears, or a window busy with a dialog: nothing moves.
  view.navigations.clear();
  window.OnMediaChange(home / "media/NEVER", false);
  view.enabled = false;
  window.OnMediaChange(medium, false);
  EXPECT_TRUE(view.navigations.empty());
  // Another program's window is in front: the medium does nothing here.
  view.enabled = true;
  view.foreground = false;
  window.OnMediaChange(medium, false);
  EXPECT_TRUE(view.navigations.empty());
  view.foreground = true;
  // A medium that leaves while the browser is elsewhere changes nothing.
  window.OnMediaChange(home / "media/OTHER", true);
  EXPECT_TRUE(view.navigations.empty());
}

}  // namespace
