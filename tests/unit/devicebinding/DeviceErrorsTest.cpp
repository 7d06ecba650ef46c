// How device errors are worded and shown, and the full-card test.
#include "StubFixture.h"
#include "core/ScriptedPrompter.h"
#include "device/DeviceErrors.h"

namespace devicebinding_test {
namespace {

using core::PromptButtons;
using core::PromptResult;

// One row of the table: the code handed to ShowDeviceError, the error the library would report if
// asked, how the box may be shown and answered, and what has to come out. The result is 0 only
// where a box was shown and Cancel was chosen; it is 1 also where nothing was shown.
struct ErrorCase {
  const char* what;
  int code, subCode;
  int32_t libraryCode, librarySub;  // the library's last error, for code -1
  bool allowCancel, quiet;
  core::PromptResult answer;
  const char* shown;  // null: nothing is shown
  int result;
};

TEST_F(StubTest, ShowDeviceErrorFollowsTheCodeTable) {
  // Code -1 means that the library is asked for its last error; other negative codes are unknown.
  // Codes 1 and 2 show the library's own text, and for code 1 a sub-code other than 0 goes on a
  // line above it: -1 with a last error of 1 and 112 gives "112", then "Disk trouble". The
  // remaining codes have fixed texts. A cancel by the user, code 15, is not reported, whether
  // passed in or found as the last error.
  const std::vector<ErrorCase> cases = {
      {"no error", 0, 0, 0, 0, false, false, core::PromptResult::Ok, nullptr, 1},
      {"cancelled by the user", 15, 0, 0, 0, true, false, core::PromptResult::Cancel, nullptr, 1},
      {"last error was a cancel", -1, 0, 15, 0, true, false, core::PromptResult::Cancel, nullptr, 1},
      {"system error alone", 1, 0, 0, 0, false, false, core::PromptResult::Ok, "Disk trouble", 1},
      {"system error with sub-code", 1, 5, 0, 0, false, false, core::PromptResult::Ok, "5\nDisk trouble", 1},
      {"last error with sub-code", -1, 0, 1, 112, false, false, core::PromptResult::Ok, "112\nDisk trouble", 1},
      {"library text", 2, 0, 0, 0, false, false, core::PromptResult::Ok, "Disk trouble", 1},
      {"not connected", 4, 0, 0, 0, false, false, core::PromptResult::Ok, "The Quillet is not connected.", 1},
      {"other maker", 13, 0, 0, 0, false, false, core::PromptResult::Ok, "Unsupported non-OVR device", 1},
      {"unknown code", 16, 0, 0, 0, false, false, core::PromptResult::Ok, "Unknown DvLink error.", 1},
      {"negative code", -3, 0, 0, 0, false, false, core::PromptResult::Ok, "Unknown DvLink error.", 1},
      {"quiet mode", 4, 0, 0, 0, true, true, core::PromptResult::Cancel, nullptr, 1},
      {"Cancel chosen", 9, 0, 0, 0, true, false, core::PromptResult::Cancel, "Folder not found.", 0},
      {"OK chosen", 9, 0, 0, 0, true, false, core::PromptResult::Ok, "Folder not found.", 1},
  };
  for (const ErrorCase& c : cases) {
    configure(0, c.libraryCode, c.librarySub, "Disk trouble", "1.0");
    core::ScriptedPrompter prompter;
    // Queued even for rows that show nothing. In quiet mode the waiting Cancel must not turn the
    // result into 0.
    prompter.Answer(c.answer);
    device::MessageMode mode;
    mode.quiet = c.quiet;
    EXPECT_EQ(device::ShowDeviceError(binding, prompter, mode, c.code, c.subCode, c.allowCancel), c.result) << c.what;
    if (!c.shown) {
      EXPECT_TRUE(prompter.Messages().empty()) << c.what;
      continue;
    }
    ASSERT_EQ(prompter.Messages().size(), 1u) << c.what;
    const auto& shown = prompter.Messages()[0];
    EXPECT_EQ(shown.text, c.shown) << c.what;
    EXPECT_EQ(shown.options.caption, "Quillet Transfer") << c.what;
    EXPECT_EQ(shown.options.buttons, c.allowCancel ? core::PromptButtons::OkCancel : core::PromptButtons::Ok) << c.what;
  }
}

TEST_F(StubTest, CardIsFullOnlyForSystemError112) {
  // Both numbers have to match: 112 counts only as the sub-code of a system error, code 1, and not
  // under code 2.
  const std::vector<std::tuple<int32_t, int32_t, bool>> cases = {{1, 112, true}, {1, 5, false}, {2, 112, false}};
  for (const auto& [code, sub, full] : cases) {
    configure(0, code, sub, "", "1.0");
    EXPECT_EQ(device::IsCardFull(binding), full) << code << "/" << sub;
  }
}

TEST(DeviceErrors, CardFullIsReportedInTheForeground) {
  core::ScriptedPrompter prompter;
  device::ReportCardFull(prompter);
  ASSERT_EQ(prompter.Messages().size(), 1u);
  EXPECT_EQ(prompter.Messages()[0].text, "Flash Card is full.");
  EXPECT_EQ(prompter.Messages()[0].options.buttons, core::PromptButtons::Ok);
  // The box has to come up in front, whatever window is active at the time.
  EXPECT_TRUE(prompter.Messages()[0].options.foreground);
}

TEST(DeviceErrors, UnloadedLibraryReadsAsNotInitialized) {
  device::DeviceBinding binding(StubFolder("no-such-folder"));
  core::ScriptedPrompter prompter;
  // Code -1 asks the binding, which answers "not initialized" by itself as no library is loaded.
  // The empty braces give the default mode, which is not quiet, so the box appears.
  EXPECT_EQ(device::ShowDeviceError(binding, prompter, {}, -1, 0, false), 1);
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"DvLink not initialized."});
}

}  // namespace
}  // namespace devicebinding_test
