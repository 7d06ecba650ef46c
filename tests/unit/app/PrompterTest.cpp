/*
 * Checks which window owns a message box, and which caption and answer a box gets. The box tests
 * use a ScriptedPrompter, which hands out queued answers, falls back to the default button when
 * none is queued, and records what was shown.
 */
#include "app/Prompter.h"

#include <gtest/gtest.h>

#include "app/ProgramUtilities.h"
#include "app/ScriptedPrompter.h"

using namespace app;

namespace {

TEST(MessageOwnerTest, ForegroundBoxesDisableTheNormalOwner) {
  struct Case { long normal, foregroundPopup; bool foreground; long owner, disabled; };
  const Case cases[] = {
      {10, 20, false, 10, 0},  // normal: owned by the main window's popup
      {0, 20, false, 0, 0},    // no main window: an unowned box
      {10, 20, true, 20, 10},  // foreground: the other window is disabled meanwhile
      {10, 10, true, 10, 0},   // same window: nothing to disable
      {0, 20, true, 20, 0},
  };
  // With 10 as the normal owner and 20 as the foreground popup, a foreground box belongs to 20 and
  // disables 10. Nothing is disabled when the normal owner is 0 or the same window.
  for (const Case& c : cases) {
    MessageOwner m = ResolveMessageOwner(c.normal, c.foregroundPopup, c.foreground);
    EXPECT_EQ(m.owner, c.owner);
    EXPECT_EQ(m.disableDuringBox, c.disabled);
  }
}

TEST(ShowMessageBoxTest, CaptionDefaultsToTheApplicationTitle) {
  ScriptedPrompter prompter;
  prompter.Answer(PromptResult::No);
  EXPECT_EQ(ProgramUtilities::ShowMessageBox(prompter, "Delete?", PromptOptions().Buttons(PromptButtons::YesNo)),
            PromptResult::No);
  // The queued No was used up by the first box, so this one gets its default, Ok.
  EXPECT_EQ(ProgramUtilities::ShowMessageBox(prompter, "Done.", PromptOptions().Caption("Other")),
            PromptResult::Ok);
  ASSERT_EQ(prompter.Messages().size(), 2u);
  EXPECT_EQ(prompter.Messages()[0].options.caption, "Quillet Transfer");
  EXPECT_EQ(prompter.Messages()[1].options.caption, "Other");
}

TEST(ShowMessageBoxTest, UnscriptedBoxesGetTheirDefaultButton) {
  struct Case { PromptButtons buttons; int defaultButton; PromptResult answer; };
  // Default buttons count from 0, so 2 in a Yes, No, Cancel box is Cancel.
  const Case cases[] = {
      {PromptButtons::Ok, 0, PromptResult::Ok},
      {PromptButtons::OkCancel, 1, PromptResult::Cancel},
      {PromptButtons::YesNo, 1, PromptResult::No},
      {PromptButtons::YesNoCancel, 2, PromptResult::Cancel},
  };
  for (const Case& c : cases) {
    ScriptedPrompter prompter;
    EXPECT_EQ(prompter.Show("x", PromptOptions().Buttons(c.buttons).DefaultButton(c.defaultButton)), c.answer);
  }
}

}  // namespace
