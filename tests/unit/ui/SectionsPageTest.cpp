/*
 * Tests the page that edits the list of section marks and its check box. A page is built over a
 * file in a temporary folder and placed in a notebook, the controls are changed as a user would,
 * and TransferDataFromWindow then writes the list back, as on OK. Problems arrive as texts in the
 * scripted prompter.
 */
#include "ui/SectionsPage.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "core/ScriptedPrompter.h"
#include "platform/ProfileFile.h"
#include "resources/ids.h"
#include "support/TempDir.h"

namespace {

using testing_support::TempDir;

class SectionsPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Options");
    book = new wxNotebook(frame, wxID_ANY);
    frame->Show();
  }
  void TearDown() override { frame->Destroy(); }

  ui::CSections* Page(const std::string& path, bool use) {
    // The notebook is the page's parent, so destroying the frame in TearDown removes the page too.
    // Tests must not delete it.
    auto* page = new ui::CSections(book, path, prompter);
    book->AddPage(page, "Sections");
    page->SetUseMarkers(use);
    return page;
  }
  template <typename T>
  T* Control(wxWindow* page, int id) { return static_cast<T*>(page->FindWindow(id)); }

  TempDir dir;
  core::ScriptedPrompter prompter;
  wxFrame* frame = nullptr;
  wxNotebook* book = nullptr;
};

TEST_F(SectionsPageTest, ShowsTheFileAndTheBoundField) {
  auto* page = Page(dir.Write("sections.ini", "[Sections]\n1=Chapter\n2=Part\n"), true);
  EXPECT_EQ(page->GetId(), res::IDD_SECTIONS);
  EXPECT_TRUE(Control<wxCheckBox>(page, res::IDC_USE_SECTIONS)->GetValue());
  auto* list = Control<wxChoice>(page, res::IDC_SECTION_LIST);
  ASSERT_EQ(list->GetCount(), 2u);
  EXPECT_EQ(list->GetString(1), "Part");
  EXPECT_EQ(list->GetSelection(), 0);
  EXPECT_EQ(Control<wxTextCtrl>(page, res::IDC_SECTION_EDIT)->GetValue(), "Chapter");
  EXPECT_EQ(Control<wxStaticText>(page, res::IDC_SECTION_COUNT)->GetLabel(), "(7 characters)");
  // The first entry is selected, so it cannot move up, but it can trade places with the second.
  EXPECT_FALSE(Control<wxButton>(page, res::IDC_SECTION_UP)->IsEnabled());
  EXPECT_TRUE(Control<wxButton>(page, res::IDC_SECTION_DOWN)->IsEnabled());

  // Switching the marks off has to disable everything that edits the list, while the check box
  // remains the way back.
  page->SetUseMarkers(false);
  EXPECT_FALSE(Control<wxCheckBox>(page, res::IDC_USE_SECTIONS)->GetValue());
  for (int id : {res::IDC_SECTION_LIST, res::IDC_SECTION_EDIT, res::IDC_SECTION_INSERT, res::IDC_SECTION_UP,
                 res::IDC_SECTION_DOWN, res::IDC_SECTION_REMOVE}) {
    EXPECT_FALSE(page->FindWindow(id)->IsEnabled()) << id;
  }
}

TEST_F(SectionsPageTest, TypingCountsAndOkWritesTheList) {
  auto* page = Page(dir.Write("sections.ini", "[Sections]\n1=Chapter\n"), true);
  auto* edit = Control<wxTextCtrl>(page, res::IDC_SECTION_EDIT);
  edit->SetValue("Kapitel");  // as typed: a text event
  EXPECT_EQ(Control<wxStaticText>(page, res::IDC_SECTION_COUNT)->GetLabel(), "(7 characters)");
  // Seven letters, a space and the u-umlaut make 9 characters, though the text is 10 bytes long in
  // UTF-8.
  edit->SetValue(wxString::FromUTF8("Kapitel \xc3\xbc"));
  EXPECT_EQ(Control<wxStaticText>(page, res::IDC_SECTION_COUNT)->GetLabel(), "(9 characters)");
  ASSERT_TRUE(page->TransferDataFromWindow());
  // Read back from disk through a fresh object, so the check covers the file and not the page's
  // memory.
  EXPECT_EQ(platform::ProfileFile(dir / "sections.ini").ReadNumbered("Sections", 10),
            std::vector<std::string>{"Kapitel \xc3\xbc"});
  EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(SectionsPageTest, AFailedWriteSaysSo) {
  // The data folder is a file: the list cannot be written.
  auto* page = Page(dir.Write("data", "not a folder") + "/sections.ini", true);
  // Insert followed by typing gives the page an entry it has to write.
  wxCommandEvent click(wxEVT_BUTTON, res::IDC_SECTION_INSERT);
  click.SetEventObject(page->FindWindow(res::IDC_SECTION_INSERT));
  page->FindWindow(res::IDC_SECTION_INSERT)->GetEventHandler()->ProcessEvent(click);
  Control<wxTextCtrl>(page, res::IDC_SECTION_EDIT)->SetValue("Chapter");
  // False reports the failure to the caller, and the message has to appear exactly once.
  EXPECT_FALSE(page->TransferDataFromWindow());
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Error writing section marks."});
}

}  // namespace
