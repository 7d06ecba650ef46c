// The Options sheet, the speech settings and the information windows as a
// keyboard user meets them: the controls of each page with their labels,
// what is enabled, what a page refuses, and what the buttons start.
#include "ui/OptionsSheet.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <functional>
#include <set>

#include "core/ScriptedPrompter.h"
#include "support/TempDir.h"
#include "ui/AboutDlg.h"
#include "ui/ProgramIcon.h"
#include "ui/SectionsPage.h"
#include "ui/SpeechSettingsDlg.h"

using testing_support::TempDir;

namespace {

// Stands in for the speech engine without making a sound. Read hands out the saved values, Write
// and SpeakSample keep a copy of what they were given, so a test can tell a sample from a save by
// which list grew.
struct FakeSpeech : app::SpeechSettingsEngine {
  app::SpeechSettingsValues saved{"de", 200, 40};
  std::vector<app::SpeechSettingsValues> written, spoken;
  // Empty means the write succeeded. Any text is returned as the reason for a refusal, which the
  // dialog passes on to the user.
  std::string writeProblem;
  std::vector<app::SpeechVoice> Voices() override {
    // The voices are deliberately out of alphabetical order, one per line with a tab between id
    // and name. The dialog test expects Afrikaans in first place, so it also proves that the list
    // gets sorted on the way to the screen.
    return app::ParseVoiceList("en-us\tEnglish (America)\nde\tGerman\naf\tAfrikaans\n");
  }
  std::string Read(app::SpeechSettingsValues& values) override {
    values = saved;
    return {};
  }
  std::string Write(const app::SpeechSettingsValues& values) override {
    // Recorded before the answer is given, so a refused write counts too: the dialog test finds
    // one entry here after the failure.
    written.push_back(values);
    return writeProblem;
  }
  std::string SpeakSample(const app::SpeechSettingsValues& values) override {
    spoken.push_back(values);
    return {};
  }
};

// Notes the name of each command instead of carrying it out. Messages go to a scripted prompter,
// so no message box waits for a user and the texts can be compared afterwards.
struct FakeActions : app::OptionsActions {
  std::vector<std::string> calls;
  bool softwareStarts = false;
  std::string sectionsPath, tempFolder;
  core::ScriptedPrompter prompter;
  FakeSpeech speech;
  void SynchronizeNow() override { calls.push_back("SynchronizeNow"); }
  bool UpdateSoftware() override {
    calls.push_back("UpdateSoftware");
    return softwareStarts;
  }
  void UpdateFirmware() override { calls.push_back("UpdateFirmware"); }
  void ShowLibraryInfo() override { calls.push_back("ShowLibraryInfo"); }
  app::SpeechSettingsEngine* Speech() override { return &speech; }
  std::string DefaultTempFolder() override { return tempFolder; }
  std::string SectionsPath() override { return sectionsPath; }
  core::Prompter& Messages() override { return prompter; }
};

// Open loads a model from the settings and puts a sheet over it. The sheet writes into that same
// model, so the tests act on the controls and then read the model member directly.
class OptionsSheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = new wxFrame(nullptr, wxID_ANY, "owner");
    owner->Show();
    // The path is only named here, no file is written: the Sections page has to open with the file
    // absent.
    actions.sectionsPath = dir / "sections.ini";
    actions.tempFolder = dir / "tmp";
    // The folder behind the Default button has to exist, otherwise the page would refuse it just
    // as it refuses the missing one.
    std::filesystem::create_directory(dir / "tmp");
    // An existing folder, so the Advanced page starts out valid and Confirm succeeds in tests that
    // never touch the path.
    settings.TempPath = dir.Path();
  }
  void TearDown() override {
    // The sheet is a child of the owner and has to go first, because destroying the owner takes
    // its children along. It is null when a test opened none, or destroyed it itself.
    if (sheet) sheet->Destroy();
    owner->Destroy();
  }
  void Open(bool connected) {
    // Overwrites the model in place. A sheet that is still open refers to it, so destroy that one
    // before calling this again.
    model = app::LoadOptionsSheet(settings, connected);
    sheet = new ui::COptionsSheet(owner, model, actions);
    sheet->Show();
  }
  static void Click(wxWindow* control) {
    // Delivers the button's command event straight to its handlers, which have finished when this
    // returns. No mouse or focus is involved, and a disabled button is not detected here; check
    // its state separately.
    wxCommandEvent click(wxEVT_BUTTON, control->GetId());
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
  }
  static void Toggle(wxCheckBox* box) {
    // SetValue changes the box without sending an event, so the event a user's click would cause
    // is built by hand. The value comes first, because a handler may read either the box or the
    // event.
    box->SetValue(!box->GetValue());
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(box->GetValue());
    box->GetEventHandler()->ProcessEvent(event);
  }
  template <class T>
  T* Find(int id) {
    // Searches the whole sheet, including pages that are not in front. The result is null when the
    // id is missing or belongs to another kind of control.
    return dynamic_cast<T*>(sheet->FindWindow(id));
  }
  // Collects the Alt letters of the controls below a page. A multiset keeps duplicates, which is
  // what lets the caller notice a clash.
  static std::multiset<wxChar> Mnemonics(wxWindow* page) {
    std::multiset<wxChar> letters;
    std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
      wxString label = w->GetLabel();
      int amp = label.Find('&');
      // The page's own label is skipped, and so is an ampersand at the very end, which has no
      // letter after it. In "Use s&ounds" the ampersand is at index 5, so the letter is the "o" at
      // 6. Lower case makes "&S" and "&s" the same key.
      if (w != page && amp != wxNOT_FOUND && static_cast<size_t>(amp) + 1 < label.length())
        letters.insert(wxTolower(label[amp + 1]));
      for (wxWindow* child : w->GetChildren()) walk(child);
    };
    walk(page);
    return letters;
  }

  TempDir dir;
  wxFrame* owner = nullptr;
  FakeActions actions;
  core::TransferSettings settings;
  app::OptionsSheetModel model;
  ui::COptionsSheet* sheet = nullptr;
};

TEST_F(OptionsSheetTest, ThreePagesWithEveryControlOnItsPageAndNoApplyOrHelp) {
  Open(true);
  EXPECT_EQ(sheet->GetTitle(), "Options");
  wxBookCtrlBase* book = sheet->GetBookCtrl();
  ASSERT_EQ(book->GetPageCount(), 3u);
  EXPECT_EQ(book->GetPageText(0), "General");
  EXPECT_EQ(book->GetPageText(1), "Sections");
  EXPECT_EQ(book->GetPageText(2), "Advanced");
  EXPECT_EQ(sheet->FindWindow(wxID_APPLY), nullptr);
  EXPECT_EQ(sheet->FindWindow(wxID_HELP), nullptr);
  // OK and Cancel take no letter from the pages (GTK's own OK is Alt+O, as "Use s&ounds").
  for (int id : {wxID_OK, wxID_CANCEL}) {
    wxWindow* button = sheet->FindWindow(id);
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(gtk_button_get_use_underline(GTK_BUTTON(button->GetHandle()))) << id;
  }
  // The page value of a control serves as the tab index, so the table has to number the pages in
  // tab order. Searching from the page rather than the sheet makes a control on the wrong page
  // fail.
  for (const app::OptionControl& c : app::OptionControls()) {
    wxWindow* page = book->GetPage(static_cast<size_t>(c.page));
    wxWindow* control = page->FindWindow(c.id);
    ASSERT_NE(control, nullptr) << c.label;
    // A text's label is the line before it; checks and buttons carry their own.
    if (c.kind != app::OptionControl::Text) EXPECT_EQ(control->GetLabel(), c.label);
  }
  // Letters are compared within one page, since the controls of the other pages are not on view at
  // the same time. The same letter may therefore occur on two pages.
  for (size_t i = 0; i < book->GetPageCount(); ++i) {
    std::multiset<wxChar> letters = Mnemonics(book->GetPage(i));
    for (wxChar c : letters) EXPECT_EQ(letters.count(c), 1u) << "page " << i << " mnemonic " << static_cast<char>(c);
  }
}

TEST_F(OptionsSheetTest, TheEditsTakeNoMoreThanTheirLimits) {
  Open(false);
  const struct {
    int id;
    size_t limit;
  } edits[] = {{app::IDC_DEFAULT_FOLDER, 64}, {app::IDC_TEMP_PATH, 260}};
  for (const auto& e : edits) {
    auto* edit = Find<wxTextCtrl>(e.id);
    ASSERT_NE(edit, nullptr);
    // Cleared first, so that the count starts from zero and not from the text the settings
    // supplied.
    edit->SetValue(wxString());
    // Typed a letter at a time: what goes beyond the limit is refused.
    for (size_t i = 0; i < e.limit + 5; ++i) edit->WriteText(wxString(wxUniChar(0xe9)));
    EXPECT_EQ(edit->GetValue().length(), e.limit);
  }
  // Each letter takes two bytes in UTF-8, so the 64 letters are 128 bytes here. A limit counted in
  // bytes would have stopped at 32.
  std::string letters;
  for (int i = 0; i < 64; ++i) letters += "\u00e9";
  EXPECT_EQ(model.advanced.defaultFolder, letters) << "the model follows the edit";
}

TEST_F(OptionsSheetTest, WithoutTheDeviceSynchronizeAndFirmwareAreOff) {
  for (bool connected : {false, true}) {
    Open(connected);
    // IsThisEnabled asks for the button's own state. IsEnabled would also depend on its parents.
    EXPECT_EQ(Find<wxButton>(app::IDC_SYNCHRONIZE_NOW)->IsThisEnabled(), connected);
    EXPECT_EQ(Find<wxButton>(app::IDC_UPDATE_FIRMWARE)->IsThisEnabled(), connected);
    EXPECT_TRUE(Find<wxButton>(app::IDC_UPDATE_SOFTWARE)->IsThisEnabled());
    sheet->Destroy();
    // Without this TearDown would destroy the same sheet a second time.
    sheet = nullptr;
  }
}

TEST_F(OptionsSheetTest, MusicSwitchesAudioOptionsOffAtOnce) {
  Open(false);
  auto* music = Find<wxCheckBox>(app::IDC_NOT_SPOKEN_WORD);
  auto* audio = Find<wxButton>(app::IDC_AUDIO_OPTIONS);
  EXPECT_TRUE(audio->IsThisEnabled());
  Toggle(music);
  EXPECT_TRUE(model.general.notSpokenWord);
  EXPECT_FALSE(audio->IsThisEnabled());
  Toggle(music);
  EXPECT_TRUE(audio->IsThisEnabled());
}

TEST_F(OptionsSheetTest, AnInvalidTemporaryFolderKeepsTheAdvancedPage) {
  Open(false);
  wxBookCtrlBase* book = sheet->GetBookCtrl();
  // The folder is checked on leaving this page, so the page has to be in front before the switch
  // below can be refused.
  book->SetSelection(2);
  auto* temp = Find<wxTextCtrl>(app::IDC_TEMP_PATH);
  temp->SetValue(wxString::FromUTF8(dir / "gone"));
  // The model takes even an invalid path at once; the check comes later, when the page is left or
  // the sheet confirmed.
  EXPECT_EQ(model.advanced.tempPath, dir / "gone");
  book->SetSelection(0);
  // Lets anything the sheet queued in answer to the page change run before the selection is read.
  wxTheApp->ProcessPendingEvents();
  EXPECT_EQ(book->GetSelection(), 2) << "the page was left";
  EXPECT_EQ(actions.prompter.Texts(), std::vector<std::string>{"The path entered is invalid."});
  EXPECT_FALSE(sheet->Confirm());
  EXPECT_EQ(actions.prompter.Texts(),
            (std::vector<std::string>{"The path entered is invalid.", "The path entered is invalid."}));
  // Default puts the platform's temporary folder back, and the page may be left.
  Click(Find<wxButton>(app::IDC_TEMP_DEFAULT));
  EXPECT_EQ(temp->GetValue().utf8_string(), dir / "tmp");
  EXPECT_EQ(model.advanced.tempPath, dir / "tmp");
  book->SetSelection(1);
  EXPECT_EQ(book->GetSelection(), 1);
  EXPECT_TRUE(sheet->Confirm());
}

TEST_F(OptionsSheetTest, ButtonsStartTheirCommands) {
  Open(true);
  const struct {
    int id;
    const char* call;
  } buttons[] = {{app::IDC_SYNCHRONIZE_NOW, "SynchronizeNow"},
                 {app::IDC_UPDATE_FIRMWARE, "UpdateFirmware"},
                 {app::IDC_LIBRARY_INFO, "ShowLibraryInfo"},
                 {app::IDC_UPDATE_SOFTWARE, "UpdateSoftware"}};
  for (const auto& b : buttons) {
    // Emptied for each button, so the comparison also fails when a click starts a second command.
    actions.calls.clear();
    Click(Find<wxButton>(b.id));
    EXPECT_EQ(actions.calls, std::vector<std::string>{b.call});
  }
}

TEST_F(OptionsSheetTest, OkTakesTheSectionsCheckBox) {
  Open(false);
  EXPECT_TRUE(model.useSections);
  // One toggle turns the setting from true to false; the model is compared after Confirm, the step
  // that has to carry it over.
  Toggle(Find<wxCheckBox>(1034));
  EXPECT_TRUE(sheet->Confirm());
  EXPECT_FALSE(model.useSections);
}

TEST_F(OptionsSheetTest, SpeechSettingsShowTheSavedVoiceAndSaveOnlyOnOk) {
  auto* dlg = new ui::CSpeechSettingsDlg(owner, actions.speech, actions.prompter);
  dlg->Show();
  auto* list = dynamic_cast<wxListBox*>(dlg->FindWindow(ui::CSpeechSettingsDlg::kVoiceList));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 3u);
  EXPECT_EQ(list->GetString(0), "Afrikaans, af");
  EXPECT_EQ(list->GetStringSelection(), "German, de");
  EXPECT_EQ(dlg->Values(), (app::SpeechSettingsValues{"de", 200, 40}));
  // Entry 1 is English (America), between Afrikaans and German. Setting the selection or the rate
  // from code sends no event, so the dialog has to read its controls when a button is pressed.
  list->SetSelection(1);
  dynamic_cast<wxSpinCtrl*>(dlg->FindWindow(ui::CSpeechSettingsDlg::kRate))->SetValue(300);
  Click(dlg->FindWindow(ui::CSpeechSettingsDlg::kTest));
  ASSERT_EQ(actions.speech.spoken.size(), 1u);
  EXPECT_EQ(actions.speech.spoken[0], (app::SpeechSettingsValues{"en-us", 300, 40}));
  EXPECT_TRUE(actions.speech.written.empty()) << "Test saved the settings";
  // A refused write is said and the dialog stays.
  actions.speech.writeProblem = "The speech settings could not be saved.";
  Click(dlg->FindWindow(wxID_OK));
  EXPECT_EQ(actions.prompter.Texts(), std::vector<std::string>{"The speech settings could not be saved."});
  EXPECT_TRUE(dlg->IsShown());
  ASSERT_EQ(actions.speech.written.size(), 1u);
  EXPECT_EQ(actions.speech.written[0], (app::SpeechSettingsValues{"en-us", 300, 40}));
  dlg->Destroy();
}

TEST_F(OptionsSheetTest, ASavedVoiceThatIsNotInstalledIsKept) {
  // An id that none of the three voices has. The dialog has to hand it back instead of putting a
  // listed voice in its place, or a mere OK would change the user's setting.
  actions.speech.saved.voice = "xx-old";
  auto* dlg = new ui::CSpeechSettingsDlg(owner, actions.speech, actions.prompter);
  EXPECT_EQ(dlg->Values().voice, "xx-old");
  dlg->Destroy();
}

TEST_F(OptionsSheetTest, TheProgramsIconComesFromItsOwnFolder) {
  // The staged tree as the installed one: the SVG, and the PNGs without it.
  wxBitmapBundle icon = ui::ProgramIcon(64, QUILLET_STAGE_DIR);
  ASSERT_TRUE(icon.IsOk());
  EXPECT_EQ(icon.GetBitmap(wxSize(64, 64)).GetSize(), wxSize(64, 64));
  // The SVG is removed from a copy, because the staged tree has to stay whole for other uses.
  testing_support::TempDir copy;
  std::filesystem::copy(std::string(QUILLET_STAGE_DIR) + "/icons", copy / "icons",
                        std::filesystem::copy_options::recursive);
  std::filesystem::remove(copy / "icons/hicolor/scalable/apps/quillet-transfer.svg");
  // With the SVG gone the icon has to come from the PNGs, and still in the size asked for.
  wxBitmapBundle png = ui::ProgramIcon(40, copy.Path());
  ASSERT_TRUE(png.IsOk());
  EXPECT_EQ(png.GetBitmap(wxSize(40, 40)).GetSize(), wxSize(40, 40));
  EXPECT_FALSE(ui::ProgramIcon(64, copy / "nowhere").IsOk());
}

TEST_F(OptionsSheetTest, InformationWindowsShowEveryLineAsText) {
  std::vector<app::AboutLine> lines = {{1005, "Quillet Transfer version 1.0.0.0"}, {1057, "Tomeline Reader"},
                                       {1051, "Quillet serial number: 17"}};
  auto* about = new ui::CAboutDlg(owner, lines);
  EXPECT_EQ(about->GetTitle(), "About Quillet Transfer");
  // Lines are joined by a newline with none after the last, and their numbers do not appear in the
  // text.
  EXPECT_EQ(about->Text()->GetValue(),
            "Quillet Transfer version 1.0.0.0\nTomeline Reader\nQuillet serial number: 17");
  EXPECT_FALSE(about->Text()->IsEditable());
  about->Destroy();
  auto* info = new ui::CDllInfoDlg(owner, "Quillet Transfer version 1.0.0.0\n\nDvLink\nsimulated");
  EXPECT_EQ(info->GetTitle(), "DLL Information");
  // The empty second line counts, which puts "simulated" at index 3.
  EXPECT_EQ(info->Text()->GetNumberOfLines(), 4);
  EXPECT_EQ(info->Text()->GetLineText(3), "simulated");
  info->Destroy();
}

}  // namespace
