/*
 * Tests the dialogs that choose which part of a book or an audio file goes to the device. A range
 * object holds the data and the result, the dialog shows it, and Run returns after the modal loop
 * ends. Because Run blocks, the checks are queued beforehand and run inside that loop, where they
 * also close the dialog. A cancelled dialog, a removed medium or a lost device must leave the
 * range unset.
 */
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include <functional>

#include "core/ScriptedPrompter.h"
#include "resources/ids.h"
#include "support/TempDir.h"
#include "ui/AudioRangeDlg.h"
#include "ui/BookRangeDlg.h"
#include "ui/WxBookDialogs.h"

namespace {

using testing_support::TempDir;

constexpr uint64_t MiB = 1048576;

// Runs `look` once the modal dialog is up; `look` closes it. A dialog left
// open (a failed check) ends with wxID_ABORT, so the test never hangs.
template <typename Dialog>
void WhileShown(Dialog& dialog, std::function<void()> look) {
  // Queued now, run when the modal loop starts. The function is copied, since the parameter is
  // gone by then, while the dialog is held by reference and has to outlive its Run. A failed
  // ASSERT leaves just the inner function, so the EndModal after it is still reached.
  dialog.CallAfter([&dialog, look] {
    look();
    if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
  });
}

template <typename T>
T* Control(wxWindow* dialog, int id) { return dynamic_cast<T*>(dialog->FindWindow(id)); }

class BookRangeDlgTest : public ::testing::Test {
 protected:
  // Fills the range with three sections and the given free space. It may be called again for the
  // same range, as the loop over the removal cases does.
  books::BookRange& Range(uint64_t free) {
    // Offsets and ids are hexadecimal: 100000 is 1048576, so each section is exactly 1 MiB, and A
    // and B are the ids 10 and 11 that the OK test expects.
    range.navigationPath = dir.Write("book.nav", "0 A One\n100000 B Two\n200000 C Three\n300000 D End\n");
    range.bookPath = "E:\\ncc.html";
    range.freeSpace = free;
    EXPECT_TRUE(range.LoadNavigation());
    return range;
  }

  TempDir dir;
  core::ScriptedPrompter prompter;
  books::BookRange range{prompter};
};

TEST_F(BookRangeDlgTest, ShowsTheListsAndClosesWhenTheDeviceGoes) {
  // The three sections together are exactly 3 MiB, yet the third is not offered: the space has to
  // exceed the text by some reserve.
  ui::CBookRangeDlg dialog(nullptr, Range(3 * MiB));
  WhileShown(dialog, [&] {
    auto* from = Control<wxListBox>(&dialog, res::IDC_RANGE_FROM);
    auto* through = Control<wxListBox>(&dialog, res::IDC_RANGE_THROUGH);
    ASSERT_TRUE(from && through);
    EXPECT_EQ(from->GetCount(), 3u);
    EXPECT_EQ(from->GetSelection(), 0);
    ASSERT_EQ(through->GetCount(), 2u);  // One, Two: 2 MiB fit
    EXPECT_EQ(through->GetSelection(), 1);
    EXPECT_EQ(Control<wxStaticText>(&dialog, res::IDC_RANGE_STATUS)->GetLabel(), "2.0 MB selected");
    EXPECT_TRUE(Control<wxButton>(&dialog, wxID_OK)->IsEnabled());
    EXPECT_EQ(wxWindow::FindFocus(), from);
    dialog.DeviceGone();
  });
  EXPECT_EQ(dialog.Run(), wxID_CANCEL);
  // Closing without OK leaves both ends at -1, although entries were selected on screen.
  EXPECT_EQ(range.fromId, -1);
  EXPECT_EQ(range.throughId, -1);
}

TEST_F(BookRangeDlgTest, OkTakesTheSelectedRange) {
  ui::CBookRangeDlg dialog(nullptr, Range(10 * MiB));
  WhileShown(dialog, [&] {
    auto* through = Control<wxListBox>(&dialog, res::IDC_RANGE_THROUGH);
    EXPECT_EQ(through->GetString(through->GetCount() - 1), "<end of book>");
    // Entry 1 is Two, whose id is B, so the range ends at 11 instead of at the end of the book.
    through->SetSelection(1);
    wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
    click.SetEventObject(Control<wxButton>(&dialog, wxID_OK));
    Control<wxButton>(&dialog, wxID_OK)->ProcessWindowEvent(click);
  });
  EXPECT_EQ(dialog.Run(), wxID_OK);
  EXPECT_EQ(range.fromId, 10);
  EXPECT_EQ(range.throughId, 11);
}

TEST_F(BookRangeDlgTest, OnlyAMediumHoldingTheBookClosesIt) {
  ui::CBookRangeDlg dialog(nullptr, Range(10 * MiB));
  WhileShown(dialog, [&] {
    dialog.MediumLeft("F:\\");
    EXPECT_TRUE(dialog.IsModal());
    // The drive letter is compared without regard to case: "e:\" matches the book's "E:\".
    dialog.MediumLeft("e:\\");
  });
  EXPECT_EQ(dialog.Run(), wxID_CANCEL);
  EXPECT_EQ(range.fromId, -1);
}

// The main window's book dialogs reach the dialog that is open: the medium
// of another volume leaves it open, the book's own medium or the device closes it.
TEST_F(BookRangeDlgTest, TheOpenDialogClosesWhenItsBooksMediumOrTheDeviceGoes) {
  struct Case {
    std::function<void(ui::WxBookDialogs&)> removal;
  } cases[] = {
      {[](ui::WxBookDialogs& d) { d.MediumLeft("/media/cd"); }},
      {[](ui::WxBookDialogs& d) { d.DeviceGone(); }},
  };
  for (const Case& c : cases) {
    Range(3 * MiB);
    // Replaces the drive path that Range has just set, so the media are told apart by mount folder
    // here.
    range.bookPath = "/media/cd/ncc.html";
    ui::WxBookDialogs dialogs(nullptr, nullptr);
    bool stillOpen = false;
    // Queued on the application, because the dialog is created inside ChooseBookRange and does not
    // exist yet.
    wxTheApp->CallAfter([&] {
      dialogs.MediumLeft("/media/usb");
      auto* open = dynamic_cast<wxDialog*>(wxWindow::FindWindowById(res::IDD_BOOK_RANGE));
      stillOpen = open && open->IsModal();
      c.removal(dialogs);
      // A dialog that did not close ends here, so the test never hangs.
      if (open && open->IsModal()) open->EndModal(wxID_OK);
    });
    EXPECT_FALSE(dialogs.ChooseBookRange(range));
    EXPECT_TRUE(stillOpen) << "another volume's medium leaves the dialog open";
    EXPECT_EQ(range.fromId, -1);
  }
}

TEST_F(BookRangeDlgTest, NothingFitsEndsBeforeShowing) {
  // The smallest section needs 1 MiB, and 100 bytes on top are less than the reserve, so Run
  // returns without a modal loop.
  ui::CBookRangeDlg dialog(nullptr, Range(MiB + 100));
  EXPECT_EQ(dialog.Run(), wxID_CANCEL);
  EXPECT_FALSE(dialog.IsShown());
  EXPECT_EQ(prompter.Texts(),
            std::vector<std::string>{"There is not enough space on your flash card\nfor any of the items in this book."});
}

DvAttributesEx Record(uint32_t sourceSize, uint32_t copySize) {
  DvAttributesEx record{};
  record.sourceSize = sourceSize;
  record.size = copySize;
  return record;
}

TEST(AudioRangeDlgTest, ShowsTheFileAndClosesWhenTheDeviceGoes) {
  // 3000000 / 1048576 is 2.86, shown as 2.9 MB.
  books::AudioRange range("Hobbit.aa", 100 * MiB, 1.0, Record(3000000, 1));
  ui::CAudioRangeDlg dialog(nullptr, range);
  WhileShown(dialog, [&] {
    EXPECT_EQ(Control<wxStaticText>(&dialog, res::IDC_AUDIO_FILE)->GetLabel(), "File: Hobbit.aa");
    auto* lengths = Control<wxChoice>(&dialog, res::IDC_AUDIO_LENGTH);
    ASSERT_EQ(lengths->GetCount(), 3u);
    EXPECT_EQ(lengths->GetStringSelection(), "End");
    EXPECT_EQ(Control<wxStaticText>(&dialog, res::IDC_STATUS)->GetLabel(),
              "2.9 MB selected, about 13 minutes of listening");
    dialog.DeviceGone();
  });
  EXPECT_FALSE(dialog.Run());
  EXPECT_EQ(range.length, -1);
  EXPECT_EQ(range.start, 0u);
}

// Of the free bytes 524288 are held back and 705882 remain. Times 1.7 that is 1199999.4, cut to
// 1199999.
TEST(AudioRangeDlgTest, NoWholeStepLeavesOkDisabled) {
  // At 1.7 times the speed the space holds 1199999 bytes of the source: not one step.
  books::AudioRange range("Hobbit.aa", 705882 + 524288, 1.7, Record(5000000, 1));
  // Never run: the constructor alone has to fill the list and set the button.
  ui::CAudioRangeDlg dialog(nullptr, range);
  EXPECT_EQ(Control<wxChoice>(&dialog, res::IDC_AUDIO_LENGTH)->GetCount(), 0u);
  EXPECT_FALSE(Control<wxButton>(&dialog, wxID_OK)->IsEnabled());
  EXPECT_EQ(Control<wxStaticText>(&dialog, res::IDC_STATUS)->GetLabel(), "");
}

}  // namespace
