// The real main window on a simulated card: its controls, their labels and
// the keys of the device list, driven by real key events.
#include "ui/MainWindow.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/arrstr.h>
#include <wx/filefn.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "app/CQLUI.h"
#include "core/ScriptedPrompter.h"
#include "platform/Process.h"
#include "resources/ids.h"
#include "support/SimulatedCard.h"
#include "support/TempDir.h"

namespace {

// Drives the main window with simulated keys over a card that is a temporary folder. SetUp() fills
// the card, loads the settings and starts the controller before it builds the window on top. A key
// goes to the device list, the window hands it to the controller, and the outcome is read from the
// controller, the list, the card's files and the scripted prompter. Nothing arrives until the
// event loop runs, so actions are followed by Settle(). The filter and command number tests need
// no window.
const std::string kStage = QUILLET_STAGE_DIR;

// Alternates handling events with 10 ms pauses: the default of 150 gives 15 rounds. A value below
// 10 gives none, so no event would be handled.
void Settle(int ms = 150) {
  for (int i = 0; i < ms / 10; ++i) {
    wxTheApp->Yield(true);
    wxMilliSleep(10);
  }
}

class MainWindowTest : public ::testing::Test, protected testing_support::CardSandbox {
 protected:
  void SetUp() override {
    // A failed ASSERT leaves SetUp() at once. TearDown() still runs then, which is why it checks
    // frame for null.
    ASSERT_TRUE(AttachCard());
    // Put on the card before the window exists, so that the tests find both lines in the list
    // without a refresh.
    std::filesystem::create_directories(card + "/Books");
    std::ofstream(card + "/readme.txt") << "r";
    window.Settings().Load(store, utilities.GetTempFolder());
    window.SetConfigStore(&store);
    ASSERT_TRUE(window.InitializeComponents());
    frame = new ui::MainWindow(window, nullptr);
    frame->Show();
    Settle(300);
    list = static_cast<wxListBox*>(frame->FindWindow(res::IDC_DEVICE_LIST));
    ASSERT_NE(list, nullptr);
  }
  void TearDown() override {
    // Destroy() only schedules the deletion of a top-level window. The Settle() after it lets that
    // happen while the controller, a member of this fixture, is still alive.
    if (frame) frame->Destroy();
    Settle(50);
  }
  void SelectLine(const std::string& text) {
    int line = list->FindString(text);
    ASSERT_NE(line, wxNOT_FOUND) << text;
    // Where a list allows several selected lines, SetSelection() adds to them, so the old ones are
    // cleared first.
    list->DeselectAll();
    list->SetSelection(line);
  }
  // A key pressed on the device list, as the keyboard would.
  void Press(int key) {
    wxUIActionSimulator sim;
    sim.MouseMove(list->GetScreenRect().GetPosition() + wxPoint(20, 20));
    list->SetFocus();
    // The change of focus has to be handled before the key is sent, or the key could reach another
    // control.
    Settle(100);
    sim.Char(key);
    Settle(300);
  }

  core::ProgramUtilities utilities{kStage + "/ql"};
  core::ScriptedPrompter prompter;
  platform::MemoryConfigStore store;
  // Built from utilities and prompter and later given store, so it is declared after all three:
  // members are destroyed in reverse order, and the controller goes first.
  app::CQLUI window{utilities, prompter};
  ui::MainWindow* frame = nullptr;
  wxListBox* list = nullptr;
};

// The file types of the PC browser, matched by the file chooser's own filter:
// either case of a name, every kind named in the label, and All Files for
// names without a dot too.
TEST(BrowserFilterTest, TypesMatchEitherCaseAndAllFilesShowsEveryName) {
  wxArrayString labels, patterns;
  // Splits the wildcard text into two parallel arrays, so labels[i] belongs to patterns[i]. The
  // lambdas below rely on that.
  ASSERT_GT(wxParseCommonDialogsFilter(ui::BrowserWildcards(), labels, patterns), 0);
  // Compares only the start of a label, since a label may go on to list its patterns. An unknown
  // type gives -1, which the loop below rejects before using it as an index.
  auto entry = [&](const std::string& name) {
    for (size_t i = 0; i < labels.size(); ++i)
      if (labels[i].StartsWith(name)) return static_cast<int>(i);
    return -1;
  };
  auto shows = [&](int index, const std::string& fileName) {
    GtkFileFilter* filter = gtk_file_filter_new();
    // A new filter has a floating reference. Sinking it makes the reference ours, so the unref at
    // the end frees the filter.
    g_object_ref_sink(filter);
    // A type may hold several patterns separated by semicolons, and one match is enough to show
    // the file. GTK compares case here, so the patterns themselves must cover both cases.
    for (const wxString& p : wxSplit(patterns[index], ';')) gtk_file_filter_add_pattern(filter, p.utf8_str());
    GtkFileFilterInfo info{};
    // Tells GTK which fields of the record are filled in; the patterns are matched against the
    // display name.
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = fileName.c_str();
    const bool shown = gtk_file_filter_filter(filter, &info);
    g_object_unref(filter);
    return shown;
  };
  struct Case {
    const char* type;
    const char* file;
    bool shown;
  };
  // The refused names mark the limits: "notes.txt.bak" has the ending in the middle only, and
  // "README" has no dot, so it may appear under All Files but not under Quillet Files.
  const Case cases[] = {{"Quillet Files", "UPPER.DOCX", true}, {"Quillet Files", "Report.Rtf", true},
                        {"Quillet Files", "NCC.HTML", true},   {"Quillet Files", "talk.AA", true},
                        {"Quillet Files", "page.htm", true},   {"Quillet Files", "photo.jpg", false},
                        {"Quillet Files", "README", false},    {"Microsoft Word Files", "OLD.DOC", true},
                        {"Text Files", "notes.TXT", true},     {"Text Files", "notes.txt.bak", false},
                        {"All Files", "README", true},         {"All Files", "photo.jpg", true},
                        {"Quillet Files", "REPORT.ODT", true}, {"Quillet Files", "book.Epub", true},
                        {"Quillet Files", "Letter.PDF", true}, {"Quillet Files", "notes.MD", true},
                        {"Quillet Files", "sheet.ods", false}, {"OpenDocument Text Files", "flat.FODT", true},
                        {"EPUB Books", "book.epub", true},     {"PDF Files", "scan.pdf", true},
                        {"Markdown Files", "todo.Markdown", true}, {"Markdown Files", "todo.txt", false}};
  for (const Case& c : cases) {
    const int index = entry(c.type);
    ASSERT_GE(index, 0) << c.type;
    EXPECT_EQ(shows(index, c.file), c.shown) << c.type << ": " << c.file;
  }
  const wxString quillet = labels[entry("Quillet Files")];
  for (const char* kind : {"*.txt", "*.docx", "*.rtf", "*.htm", "*.html", "*.odt", "*.fodt", "*.epub", "*.pdf", "*.md",
                           "*.markdown", "*.brf", "*.brl", "*.mp3", "*.mp2", "*.mpg", "*.wav", "*.aa", "*.opf",
                           "ncc.html"})
    EXPECT_NE(quillet.Find(kind), wxNOT_FOUND) << kind << " is taken but not named in " << quillet;
  EXPECT_EQ(labels[entry("All Files")], "All Files");
}

TEST_F(MainWindowTest, ControlsCarryTheirIdsLabelsAndMnemonics) {
  struct Control { int id; const char* label; };
  const Control buttons[] = {{res::IDC_QUEUED, "Q&ueued..."}, {res::IDC_OPTIONS, "&Options..."},
                             {res::IDC_HELP, "&Help..."},     {res::IDC_ABOUT, "&About..."},
                             {res::IDC_CLOSE, "Close"},       {res::IDC_SEND, "&Send"}};
  for (const Control& c : buttons) {
    wxWindow* w = frame->FindWindow(c.id);
    ASSERT_NE(w, nullptr) << c.label;
    // The label is compared with its ampersand, so a moved or lost access key fails as well as a
    // changed word.
    EXPECT_EQ(w->GetLabel(), c.label);
  }
  for (int id : {res::IDC_DEVICE_FOLDER, res::IDC_DEVICE_LIST, res::IDC_FAVOURITES, res::IDC_PREVIEW, res::IDC_STATUS}) {
    EXPECT_NE(frame->FindWindow(id), nullptr) << id;
  }
  // Each labelled control comes right after its label, which names it.
  struct Labelled { int id; const char* label; const char* name; };
  const Labelled labelled[] = {{res::IDC_FAVOURITES, "Favo&rites:", "Favorites"},
                               {res::IDC_PREVIEW, "&Preview:", "Preview"},
                               {res::IDC_DEVICE_FOLDER, "Quillet Fol&der:", "Quillet Folder"},
                               // The PC's list is "Files" too: the device list says whose it is.
                               {res::IDC_DEVICE_LIST, "&Files:", "Quillet files"}};
  for (const Labelled& l : labelled) {
    wxWindow* control = frame->FindWindow(l.id);
    // Siblings are kept in the order of their creation, so this finds the label made just before
    // the control. A control added between the two would break the pairing.
    wxWindow* before = control->GetPrevSibling();
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->GetLabel(), l.label);
    EXPECT_EQ(control->GetName(), l.name);
  }
  EXPECT_NE(static_cast<wxStaticText*>(frame->FindWindow(res::IDC_STATUS))->GetLabel().Find(" free, "), wxNOT_FOUND) << "the space line";
}

TEST_F(MainWindowTest, EnterOpensAFolderAndBackspaceGoesBackUp) {
  SelectLine("Books <folder>");
  Press(WXK_RETURN);
  EXPECT_EQ(window.CurrentDeviceFolder(), "\\Books");
  EXPECT_EQ(list->GetString(0), "<folder is empty>");
  Press(WXK_BACK);
  EXPECT_EQ(window.CurrentDeviceFolder(), "\\");
  Press(WXK_BACK);
  // The count covers the whole test, so a single beep also proves that the first Backspace, which
  // had a folder to leave, was silent.
  EXPECT_EQ(prompter.Beeps(), 1) << "Backspace at the root beeps";
}

TEST_F(MainWindowTest, DeleteAsksAndRemovesTheSelectedFile) {
  SelectLine("readme.txt");
  // The answer has to be waiting before the key is pressed, because the question is asked while
  // Press() is still handling events.
  prompter.Answer(core::PromptResult::Yes);
  Press(WXK_DELETE);
  // Comparing the full list also shows that exactly one question was asked.
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Are you sure you want to delete the file 'readme.txt' from the Quillet?"});
  EXPECT_FALSE(std::filesystem::exists(card + "/readme.txt"));
  EXPECT_EQ(list->FindString("readme.txt"), wxNOT_FOUND);
}

TEST_F(MainWindowTest, ARefreshAndADeleteLeaveTheCaretWithoutSelectingALine) {
  window.Refresh();
  wxArrayInt selected;
  EXPECT_EQ(list->GetSelections(selected), 0) << "a refresh selects nothing";
  SelectLine("readme.txt");
  prompter.Answer(core::PromptResult::Yes);
  Press(WXK_DELETE);
  ASSERT_FALSE(std::filesystem::exists(card + "/readme.txt"));
  EXPECT_EQ(list->GetSelections(selected), 0) << "after a delete nothing new is selected";
  // Nothing is selected now and no answer has been prepared; only the caret is left on a line.
  Press(WXK_DELETE);
  EXPECT_TRUE(std::filesystem::exists(card + "/Books")) << "Delete on the caret alone removes nothing";
}

TEST(CommandIdsTest, EveryCommandHasAValidWxIdThatLeadsBack) {
  for (int command = res::kFirstCommand; command <= res::kLastCommand; ++command) {
    // A window id must be positive and below 32768, and must stay outside the range wxWidgets
    // keeps for its standard ids. Going there and back has to give the same number, or a menu
    // event would run the wrong command.
    int id = res::WxIdOfCommand(command);
    EXPECT_GT(id, 0) << command;
    EXPECT_LT(id, 32768) << command;
    EXPECT_TRUE(id < wxID_LOWEST || id > wxID_HIGHEST) << command << " must not take a standard id";
    EXPECT_EQ(res::CommandOfWxId(id), command);
  }
  for (int control : {res::IDC_SEND, res::IDC_CLOSE, res::IDC_DEVICE_LIST, res::IDC_QUEUED}) {
    EXPECT_EQ(res::WxIdOfCommand(control), control) << "control numbers are their own ids";
    EXPECT_EQ(res::CommandOfWxId(control), control);
  }
}

TEST_F(MainWindowTest, EscapeNeverClosesTheWindow) {
  Press(WXK_ESCAPE);
  EXPECT_TRUE(frame->IsShown());
}

// The preview pane shows the controller's text with the line ends GTK reads,
// and the window's end stops the preview and deletes its sample.
TEST_F(MainWindowTest, ThePreviewPaneShowsItsTextAndTheWindowsEndStopsItsSound) {
  auto* pane = static_cast<wxTextCtrl*>(frame->FindWindow(res::IDC_PREVIEW));
  ASSERT_NE(pane, nullptr);
  window.SetPreviewText("Previewing a\r\nTime: 00:00:01");
  EXPECT_EQ(pane->GetValue(), "Previewing a\nTime: 00:00:01");

  // One second of 8 kHz mono silence, as a sample the preview owns.
  std::string wav = "RIFF";
  // Appends the lowest byte first, as RIFF requires: 36 + 16000 = 16036 is 0x3EA4 and becomes A4
  // 3E 00 00.
  auto u32 = [&wav](uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF); };
  // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for the
  // data header make 36, plus the samples.
  u32(36 + 16000);
  wav += "WAVEfmt ";
  u32(16);
  // Two 16-bit fields written as one number; the low half comes first in the file, so format 1
  // precedes channel count 1.
  u32(0x00010001);  // PCM, mono
  u32(8000);
  // Bytes per second: 8000 samples of 2 bytes each, which is also the size of the data for one
  // second.
  u32(16000);
  u32(0x00100002);  // block 2, 16 bits
  wav += "data";
  u32(16000);
  wav += std::string(16000, '\0');
  const std::string sample = temp.Write("cache/sample.wav", wav);
  ASSERT_TRUE(window.PlayPreview(sample, true));
  frame->Destroy();
  // Cleared so that TearDown() does not destroy the window a second time.
  frame = nullptr;
  Settle(100);
  // The controller outlives the window and can still be asked; -1 is its value when no player is
  // running.
  EXPECT_EQ(window.Preview().Player(), -1);
  EXPECT_FALSE(std::filesystem::exists(sample));
}

}  // namespace
