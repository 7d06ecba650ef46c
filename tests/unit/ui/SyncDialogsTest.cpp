// The note dialogs as a keyboard user meets them: what is selected and
// focused first, unique mnemonics, and what each button gives back.
#include "ui/SyncDialogs.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/ScriptedPrompter.h"

#include "support/TempDir.h"

namespace {

// Shows the note dialogs on a plain owner frame, presses their buttons with made-up events and
// reads the answers back through Chosen, Choice and Folder. No dialog runs modally, so the test
// keeps control while the window is up and can ask for an answer before anything closes it. The
// fixture owns the frame, while each test makes its dialog with new and ends it with Destroy, the
// way wx expects top-level windows to go. Controls are found by id, so a changed id breaks these
// tests where a changed layout does not.
class SyncDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = new wxFrame(nullptr, wxID_ANY, "owner");
    owner->Show();
  }
  void TearDown() override { owner->Destroy(); }
  // Hands the event to the button's own handler; as a command event it then climbs to the dialog,
  // where a handler may sit. The id must belong to a control of the dialog, because the result of
  // FindWindow is used unchecked.
  void Click(wxWindow* dlg, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dlg->FindWindow(id));
    dlg->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
  }
  // Every "&" letter of the dialog's controls, which must not repeat.
  static void ExpectUniqueMnemonics(wxWindow* dlg) {
    // A multiset keeps repeats; a plain set would swallow the second "a" and the count could never
    // exceed 1.
    std::multiset<wxChar> letters;
    // The lambda calls itself to reach nested controls, so it needs a named std::function rather
    // than auto.
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
      wxString label = w->GetLabel();
      int amp = label.Find('&');
      // The dialog's own title is passed over, and so is an "&" at the very end with no letter
      // behind it. In "Select &All" the "&" is at 7 and the letter taken is "a", lowered so that
      // "&All" and "&add" clash.
      if (w != dlg && amp != wxNOT_FOUND && static_cast<size_t>(amp) + 1 < label.length())
        letters.insert(wxTolower(label[amp + 1]));
      for (wxWindow* child : w->GetChildren()) walk(child);
    };
    walk(dlg);
    for (wxChar c : letters) EXPECT_EQ(letters.count(c), 1u) << "mnemonic " << static_cast<char>(c);
  }
  wxFrame* owner = nullptr;
};

TEST_F(SyncDialogsTest, ConfirmationStartsWithEveryLineSelectedInTheListAndGivesEntriesInLineOrder) {
  // The numbers 4, 1, 7 are out of order on purpose: an answer sorted by number would give 1, 4, 7
  // and fail.
  std::vector<notes::ConfirmLine> lines = {{"a.txt to /pc", 4}, {"b.txt from /pc", 1}, {"c.txt <> /pc", 7}};
  auto* dlg = new ui::CSyncConfirmDlg(owner, lines);
  dlg->Show();
  auto* list = static_cast<wxListBox*>(dlg->FindWindow(1090));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(list->GetString(0), "a.txt to /pc");
  EXPECT_EQ(dlg->Chosen(), (std::vector<size_t>{4, 1, 7}));
  Click(dlg, 1092);  // Select None
  EXPECT_TRUE(dlg->Chosen().empty());
  // Selected from the bottom up, yet the answer must be 4 before 7. Both stay selected, which
  // needs a list with multiple selection.
  list->SetSelection(2);
  list->SetSelection(0);
  EXPECT_EQ(dlg->Chosen(), (std::vector<size_t>{4, 7}));
  Click(dlg, 1091);  // Select All
  EXPECT_EQ(dlg->Chosen().size(), 3u);
  EXPECT_NE(dlg->FindWindow(wxID_CANCEL), nullptr) << "Escape is Cancel";
  ExpectUniqueMnemonics(dlg);
  dlg->Destroy();
}

TEST_F(SyncDialogsTest, ConflictPresetsTheQuilletsFileAndTellsEachAnswer) {
  notes::ConflictQuestion q{"Note name: work\\plan.txt", "On the Quillet: changed then. On your PC: changed now."};
  auto* dlg = new ui::CSyncWarningDlg(owner, q);
  dlg->Show();
  EXPECT_EQ(static_cast<wxStaticText*>(dlg->FindWindow(1078))->GetLabel(), "Note name: work\\plan.txt");
  EXPECT_TRUE(static_cast<wxRadioButton*>(dlg->FindWindow(1076))->GetValue());
  // Enter without touching the radios keeps the Quillet's file.
  EXPECT_EQ(dlg->Choice(wxID_OK), notes::ConflictChoice::UseDevice);
  // Skip and Cancel are told by the button's id alone; the radio set at this point would otherwise
  // give UseDevice.
  EXPECT_EQ(dlg->Choice(ui::CSyncWarningDlg::kSkip), notes::ConflictChoice::Skip);
  EXPECT_EQ(dlg->Choice(wxID_CANCEL), notes::ConflictChoice::Cancel);
  static_cast<wxRadioButton*>(dlg->FindWindow(1077))->SetValue(true);
  EXPECT_EQ(dlg->Choice(wxID_OK), notes::ConflictChoice::UsePc);
  static_cast<wxRadioButton*>(dlg->FindWindow(1080))->SetValue(true);
  EXPECT_EQ(dlg->Choice(wxID_OK), notes::ConflictChoice::StopSynchronizing);
  EXPECT_TRUE(static_cast<wxButton*>(dlg->FindWindow(wxID_OK))->IsThisEnabled());
  ExpectUniqueMnemonics(dlg);
  dlg->Destroy();
}

TEST_F(SyncDialogsTest, AFolderThatDoesNotExistIsSaidAndNotTaken) {
  testing_support::TempDir dir;
  // A path that exists but is no folder, so a check for mere existence would not pass the loop
  // below.
  std::ofstream(dir / "file.txt") << "x";
  core::ScriptedPrompter prompter;
  auto* dlg = new ui::CSelectFolderDlg(owner, "Select the folder where the file will be saved.", dir / "gone",
                                       &prompter);
  dlg->Show();
  auto* edit = static_cast<wxTextCtrl*>(dlg->FindWindow(ui::CSelectFolderDlg::kFolderText));
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(dlg->FindWindow(ui::CSelectFolderDlg::kBrowse), nullptr);
  for (const std::string& wrong : {dir / "gone", dir / "file.txt", std::string()}) {
    edit->SetValue(wxString::FromUTF8(wrong));
    // Without this the second pass would find two messages and the comparison with one would fail.
    prompter.Clear();
    Click(dlg, wxID_OK);
    EXPECT_TRUE(dlg->IsShown()) << wrong;
    EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Invalid folder name."}) << wrong;
  }
  // A folder named with ":" and accents is taken, without its trailing "/".
  std::filesystem::create_directory(dir / "caf\u00e9: \u00e9t\u00e9");
  // Folder reads the text as it stands, so no click on OK is needed here.
  edit->SetValue(wxString::FromUTF8(dir / "caf\u00e9: \u00e9t\u00e9/"));
  EXPECT_EQ(dlg->Folder(), dir / "caf\u00e9: \u00e9t\u00e9");
  ExpectUniqueMnemonics(dlg);
  dlg->Destroy();
}

}  // namespace
