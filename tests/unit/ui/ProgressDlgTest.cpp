#include "ui/ProgressDlg.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

namespace {

class ProgressDlgTest : public ::testing::Test {
 protected:
  void SetUp() override { owner = new wxFrame(nullptr, wxID_ANY, "owner"); owner->Show(); }
  void TearDown() override { owner->Destroy(); }
  wxGauge* Bar(wxWindow* dlg) { return static_cast<wxGauge*>(dlg->FindWindow(1018)); }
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
  dlg->FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(click);
  EXPECT_TRUE(dlg->WasCancelled());
  EXPECT_FALSE(dlg->Update(1, 3));
  EXPECT_FALSE(dlg->Update(-1, -1));
  EXPECT_TRUE(dlg->IsShown()) << "the operation closes the dialog, not Cancel";
  dlg->Destroy();
}

TEST_F(ProgressDlgTest, EscapeCancelsEvenWithTheButtonHidden) {
  auto* dlg = new ui::CProgressDlg(owner);
  dlg->SetCancelVisible(false);
  ASSERT_TRUE(dlg->Create());
  EXPECT_FALSE(dlg->FindWindow(wxID_CANCEL)->IsShown());
  wxKeyEvent escape(wxEVT_CHAR_HOOK);
  escape.m_keyCode = WXK_ESCAPE;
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

TEST(ProgressAnimationTest, NineFramesOfTheRightSizeThatDiffer) {
  auto frames = ui::CProgressDlg::AnimationFrames();
  ASSERT_EQ(frames.size(), 9u);
  for (const wxBitmap& f : frames) {
    EXPECT_EQ(f.GetWidth(), 260);
    EXPECT_EQ(f.GetHeight(), 40);
  }
  wxImage first = frames[0].ConvertToImage(), last = frames[8].ConvertToImage();
  EXPECT_NE(memcmp(first.GetData(), last.GetData(), 260 * 40 * 3), 0) << "the clip moves";
}

}  // namespace
