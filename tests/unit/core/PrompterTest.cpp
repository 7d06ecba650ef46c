/*
 * Checks which window owns a message box, which caption it gets and what it answers. A
 * ScriptedPrompter takes the user's place: it hands out the answer queued with Answer, falls back
 * on the default button when none is queued, and keeps the messages for the test to look at.
 */
#include "core/Prompter.h"

#include <gtest/gtest.h>

#include "core/ProgramUtilities.h"
#include "core/ScriptedPrompter.h"

using namespace core;

namespace {

TEST(MessageOwnerTest, ForegroundBoxesDisableTheNormalOwner) {
  // Windows are plain numbers here, and 0 stands for no window.
  struct Case { long normal, foregroundPopup; bool foreground; long owner, disabled; };
  const Case cases[] = {
      {10, 20, false, 10, 0},  // normal: owned by the main window's popup
      {0, 20, false, 0, 0},    // no main window: an unowned box
      {10, 20, true, 20, 10},  // foreground: the other window is disabled meanwhile
      {10, 10, true, 10, 0},   // same window: nothing to disable
      {0, 20, true, 20, 0},
  };
  for (const Case& c : cases) {
    core::MessageOwner m = core::ResolveMessageOwner(c.normal, c.foregroundPopup, c.foreground);
    EXPECT_EQ(m.owner, c.owner);
    EXPECT_EQ(m.disableDuringBox, c.disabled);
  }
}

TEST(ShowMessageBoxTest, CaptionDefaultsToTheApplicationTitle) {
  ScriptedPrompter prompter;
  // One answer serves two boxes: the first takes the No, the second finds nothing queued and gets
  // its Ok.
  prompter.Answer(core::PromptResult::No);
  EXPECT_EQ(core::ProgramUtilities::ShowMessageBox(prompter, "Delete?", core::PromptOptions().Buttons(core::PromptButtons::YesNo)),
            core::PromptResult::No);
  EXPECT_EQ(core::ProgramUtilities::ShowMessageBox(prompter, "Done.", core::PromptOptions().Caption("Other")),
            core::PromptResult::Ok);
  ASSERT_EQ(prompter.Messages().size(), 2u);
  EXPECT_EQ(prompter.Messages()[0].options.caption, "Quillet Transfer");
  EXPECT_EQ(prompter.Messages()[1].options.caption, "Other");
}

TEST(ShowMessageBoxTest, UnscriptedBoxesGetTheirDefaultButton) {
  // Buttons count from 0 in the order in which the set names them, so 2 in YesNoCancel is Cancel.
  struct Case { core::PromptButtons buttons; int defaultButton; core::PromptResult answer; };
  const Case cases[] = {
      {core::PromptButtons::Ok, 0, core::PromptResult::Ok},
      {core::PromptButtons::OkCancel, 1, core::PromptResult::Cancel},
      {core::PromptButtons::YesNo, 1, core::PromptResult::No},
      {core::PromptButtons::YesNoCancel, 2, core::PromptResult::Cancel},
  };
  for (const Case& c : cases) {
    ScriptedPrompter prompter;
    EXPECT_EQ(prompter.Show("x", core::PromptOptions().Buttons(c.buttons).DefaultButton(c.defaultButton)), c.answer);
  }
}

}  // namespace
