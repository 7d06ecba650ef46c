#include "app/ProgramRun.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

using testing_support::ScopedEnv;

TEST(ProgramRunTest, OnlyARunThatShowsSomethingLoadsTheToolkit) {
  const struct {
    std::vector<std::string> args;
    const char* display;  // "" for none
    const char* wayland;
    bool toolkit;
  } cases[] = {
      {{}, ":1", "", true},                                 // the window
      {{}, "", "wayland-0", true},
      {{}, "", "", false},                                  // no display: nothing can be shown
      {{"/q", "/noprogress", "a.txt"}, ":1", "", false},   // a script's send shows nothing
      {{"/Q", "-NoProgress", "/del", "a.txt"}, ":1", "", false},
      {{"/q", "a.txt"}, ":1", "", true},                    // the progress dialog
      {{"/noprogress", "a.txt"}, ":1", "", true},           // messages in boxes
      {{"/q", "/noprogress", "a.txt"}, "", "", false},
      {{"/init"}, ":1", "", true},                          // may say that a component failed
  };
  for (const auto& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    SCOPED_TRACE(shown + "DISPLAY=" + c.display + " WAYLAND_DISPLAY=" + c.wayland);
    ScopedEnv display{"DISPLAY", c.display};
    ScopedEnv wayland{"WAYLAND_DISPLAY", c.wayland};
    app::TransferCommandLine line;
    line.Parse(c.args);
    EXPECT_EQ(app::NeedsToolkit(line), c.toolkit);
  }
}

}  // namespace
