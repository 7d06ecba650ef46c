/*
 * Drives the progress dialog first by itself, then through the factory that hands it to
 * operations. An operation calls Update with a position and a range and learns from a false result
 * that the user has cancelled. The factory disables the owner window while a progress object lives
 * and enables it when the object goes, so the tests use scopes and reset() to mark the end of a
 * batch. One window is kept hidden between batches and reused; a nested operation gets a second
 * one.
 */
#include "ui/ProgressDlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include "resources/ids.h"

namespace {

class ProgressDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { owner = new wxFrame(nullptr, wxID_ANY, "owner"); owner->Show(); }
  void TearDown() override { owner->Destroy(); }
  // The cast is unchecked, so the id has to belong to a gauge in the window passed in.
  wxGauge* Bar(wxWindow* dlg) { return static_cast<wxGauge*>(dlg->FindWindow(1018)); }
  wxString Text(wxWindow* dlg) { return static_cast<wxStaticText*>(dlg->FindWindow(1019))->GetLabel(); }
  // The progress windows that exist (shown or hidden), not counting those on their way out.
  std::vector<wxWindow*> ProgressWindows() {
    std::vector<wxWindow*> found;
    for (wxWindow* w : wxTopLevelWindows) {
      // Destroying a top-level window may only queue it for deletion, and it stays in
      // wxTopLevelWindows until then. Without the last two conditions such a window would be
      // counted as alive.
      if (w->GetId() == res::IDD_PROGRESS && !w->IsBeingDeleted() && !wxPendingDelete.Member(w)) found.push_back(w);
    }
    return found;
  }
  wxFrame* owner = nullptr;
};

TEST_F(ProgressDlgTest, BarFollowsTheRangeAndMinusOneLeavesItAlone) {
  auto* dlg = new ui::CProgressDlg(owner);
  ASSERT_TRUE(dlg->Create());
  EXPECT_TRUE(dlg->Update(0, 1));
  EXPECT_TRUE(Bar(dlg)->IsShown()) << "a batch of one shows its bar too: screen readers speak it";
  EXPECT_TRUE(dlg->Update(2, 5));
  EXPECT_TRUE(Bar(dlg)->IsShown());
  EXPECT_EQ(Bar(dlg)->GetRange(), 5);
  EXPECT_EQ(Bar(dlg)->GetValue(), 2);
  EXPECT_TRUE(dlg->Update(-1, -1));
  // A range of -1 is enough to leave the bar alone: the 4 is ignored and the bar stays at 2 of 5.
  EXPECT_TRUE(dlg->Update(4, -1));
  EXPECT_EQ(Bar(dlg)->GetValue(), 2);
  EXPECT_EQ(Bar(dlg)->GetRange(), 5);
  dlg->SetText("report.doc");
  EXPECT_EQ(static_cast<wxStaticText*>(dlg->FindWindow(1019))->GetLabel(), "report.doc");
  dlg->Destroy();
}

TEST_F(ProgressDlgTest, CancelIsStickyAndTheDialogStays) {
  auto* dlg = new ui::CProgressDlg(owner);
  ASSERT_TRUE(dlg->Create());
  EXPECT_FALSE(dlg->WasCancelled());
  wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
  // Sent to the button, from where it travels up to the dialog like a real click.
  dlg->FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(dlg->WasCancelled());
  EXPECT_FALSE(dlg->Update(1, 3));
  // A call that leaves the bar alone still reports the cancel, so an operation without a known
  // range can stop too.
  EXPECT_FALSE(dlg->Update(-1, -1));
  EXPECT_TRUE(dlg->IsShown()) << "the operation closes the dialog, not Cancel";
  dlg->Destroy();
}

TEST_F(ProgressDlgTest, EscapeCancelsEvenWithTheButtonHidden) {
  auto* dlg = new ui::CProgressDlg(owner);
  // Set before Create, so the choice has to be remembered until the button exists. The button is
  // then created but hidden, which is why it can still be found by its id.
  dlg->SetCancelVisible(false);
  ASSERT_TRUE(dlg->Create());
  EXPECT_FALSE(dlg->FindWindow(wxID_CANCEL)->IsShown());
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
  // Escape goes to the dialog itself as a char hook event, so it does not depend on the hidden
  // button.
  dlg->GetEventHandler()->ProcessEvent(escape);
  EXPECT_TRUE(dlg->WasCancelled());
  dlg->Destroy();
}

TEST_F(ProgressDlgTest, FactoryKeepsTheOwnerDisabledWhileTheWindowLives) {
  ui::ProgressDialogFactory factory(owner);
  {
    auto progress = factory.Open("Sending Files", true);
    EXPECT_FALSE(owner->IsEnabled());
    EXPECT_TRUE(progress->Update(0, 2));
  }
  EXPECT_TRUE(owner->IsEnabled());
}

// A session takes batch after batch: the factory shows its one window for each,
// and each time it starts as a new window would, whatever the last batch left.
TEST_F(ProgressDlgTest, FactoryShowsOneWindowAfreshForEveryOperation) {
  // One batch per row, run in order against the same factory. Each row tests what the row before
  // it left behind, so the order matters.
  struct Case {
    const char* what;
    const char* caption;
    bool cancelVisible;
    bool cancelPressed;  // by the batch before the next one
  };
  const Case cases[] = {
      {"a first batch", "Sending Files", true, false},
      {"after a finished batch", "Queueing Files", true, false},
      {"after a cancelled batch", "Sending Files", true, true},
      {"without Cancel", "Retrieving...", false, false},
      {"Cancel back after a batch without it", "Sending Files", true, false},
  };
  // Declared outside the loop, because the kept window belongs to the factory and would be lost if
  // each round made a new one.
  ui::ProgressDialogFactory factory(owner);
  wxWindow* first = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      auto progress = factory.Open(c.caption, c.cancelVisible);
      std::vector<wxWindow*> windows = ProgressWindows();
      ASSERT_EQ(windows.size(), 1u);
      wxWindow* dlg = windows.front();
      if (!first) first = dlg;
      EXPECT_EQ(dlg, first) << "the same window serves every batch";
      EXPECT_TRUE(dlg->IsShown());
      EXPECT_FALSE(owner->IsEnabled());
      EXPECT_EQ(static_cast<wxTopLevelWindow*>(dlg)->GetTitle(), c.caption);
      EXPECT_EQ(dlg->FindWindow(wxID_CANCEL)->IsShown(), c.cancelVisible);
      // The third row cancels, so the fourth is the one that proves the cancel mark is cleared.
      // Otherwise its first Update would return false and end the batch at once.
      EXPECT_FALSE(progress->WasCancelled());
      EXPECT_EQ(Text(dlg), "");
      EXPECT_EQ(Bar(dlg)->GetValue(), 0);
      EXPECT_TRUE(Bar(dlg)->IsShown());
      // What this batch leaves behind for the next one.
      progress->SetText("chapter 7.mp3");
      progress->SetCaption("Sending 2 of 3");
      // Leaves the bar at 3 of 5; the next round expects it back at 0.
      EXPECT_TRUE(progress->Update(3, 5));
      if (c.cancelPressed) {
        wxKeyEvent escape(wxEVT_CHAR_HOOK);
        escape.m_keyCode = WXK_ESCAPE;
        dlg->GetEventHandler()->ProcessEvent(escape);
        EXPECT_FALSE(progress->Update(4, 5));
      }
    }
    EXPECT_TRUE(owner->IsEnabled());
    // The progress object is gone here, yet the window still exists.
    ASSERT_EQ(ProgressWindows().size(), 1u);
    EXPECT_FALSE(first->IsShown()) << "hidden between batches";
  }
}

// An operation that opens progress inside another (the kept window is busy)
// gets a window of its own, gone when it ends; the outer one stays as it was.
TEST_F(ProgressDlgTest, NestedOperationGetsItsOwnWindow) {
  ui::ProgressDialogFactory factory(owner);
  auto outer = factory.Open("Sending Files", true);
  outer->SetText("outer.txt");
  // Taken while there is a single window, so it is certainly the outer one. Once the inner one is
  // open the order of the list is not relied on.
  wxWindow* outerDlg = ProgressWindows().front();
  {
    auto inner = factory.Open("Retrieving...", true);
    std::vector<wxWindow*> windows = ProgressWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_TRUE(windows[0]->IsShown() && windows[1]->IsShown());
    inner->SetText("inner.txt");
  }
  ASSERT_EQ(ProgressWindows().size(), 1u);
  EXPECT_EQ(ProgressWindows().front(), outerDlg);
  EXPECT_TRUE(outerDlg->IsShown());
  EXPECT_EQ(Text(outerDlg), "outer.txt");
  EXPECT_FALSE(owner->IsEnabled()) << "the outer operation still runs";
  // Ending the inner operation must not free the owner; that happens here, with the outer one.
  outer.reset();
  EXPECT_TRUE(owner->IsEnabled());
}

TEST_F(ProgressDlgTest, FactoryTakesItsWindowWithIt) {
  {
    ui::ProgressDialogFactory factory(owner);
    // The object is released at once, which leaves the factory with just its hidden window.
    factory.Open("Sending Files", true).reset();
    EXPECT_EQ(ProgressWindows().size(), 1u);
  }
  EXPECT_TRUE(ProgressWindows().empty());
  {
    auto* shortLived = new wxFrame(nullptr, wxID_ANY, "short-lived owner");
    ui::ProgressDialogFactory factory(shortLived);
    factory.Open("Sending Files", true).reset();
    // Deleted directly instead of through Destroy, so the child window is gone before the next
    // line and while the factory still exists.
    delete shortLived;  // takes its hidden progress window along
    EXPECT_TRUE(ProgressWindows().empty());
  }  // and the factory does not delete it a second time
  // With no owner there is nothing to disable, and two batches in a row still share one window.
  ui::ProgressDialogFactory standalone(nullptr);  // a send from the command line: no owner
  standalone.Open("Sending Files", true).reset();
  standalone.Open("Sending Files", true).reset();
  EXPECT_EQ(ProgressWindows().size(), 1u);
}

TEST(ProgressAnimationTest, NineFramesOfTheRightSizeThatDiffer) {
  auto frames = ui::CProgressDlg::AnimationFrames();
  ASSERT_EQ(frames.size(), 9u);
  for (const wxBitmap& f : frames) {
    EXPECT_EQ(f.GetWidth(), 260);
    EXPECT_EQ(f.GetHeight(), 40);
  }
  wxImage first = frames[0].ConvertToImage(), last = frames[8].ConvertToImage();
  // An RGB image holds three bytes per pixel, so 260 x 40 x 3 = 31200 bytes are compared. The
  // first and last frames stand for the movement.
  EXPECT_NE(memcmp(first.GetData(), last.GetData(), 260 * 40 * 3), 0) << "the clip moves";
}

}  // namespace
