// A test-only window for the journeys: shows the "Sections" page in a dialog
// with a book control, as the options sheet will, so the page can be walked
// through with the keyboard and AT-SPI before the sheet exists.
//
// Usage: sections_page_host SECTIONS-INI USE-MARKERS(0|1)
// OK writes the list (when markers are on) and prints "UseSections=N";
// the exit code is 0 after OK, 1 after Cancel, 2 after a failed save.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/notebook.h>
#include <wx/sizer.h>

#include "ui/Focus.h"
#include "ui/Labels.h"
#include "ui/SectionsPage.h"
#include "ui/WxPrompter.h"

namespace {

class HostApp : public wxApp {
 public:
  bool OnInit() override {
    if (argc < 3) {
      std::fprintf(stderr, "usage: sections_page_host SECTIONS-INI USE-MARKERS\n");
      return false;
    }
    return true;
  }

  int OnRun() override {
    ui::ActivateNewDialogs();
    wxDialog dialog(nullptr, wxID_ANY, "Options");
    auto* book = new wxNotebook(&dialog, wxID_ANY);
    // The tabs of the sheet are a list of its pages.
    ui::NameForScreenReader(book, "Pages");
    auto* page = new ui::CSections(book, std::string(argv[1].utf8_str()), prompter_);
    page->SetUseMarkers(std::atoi(argv[2].utf8_str()) != 0);
    book->AddPage(page, "Sections");
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(book, 1, wxEXPAND | wxALL, 6);
    top->Add(dialog.CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 6);
    dialog.SetSizerAndFit(top);
    ui::MarkAsDialog(&dialog);
    prompter_.SetMainWindow(&dialog);
    page->FocusFirstControl();
    // OK runs the page's OK handling; a failed save keeps the sheet open.
    dialog.Bind(wxEVT_BUTTON, [&](wxCommandEvent& event) {
      if (event.GetId() != wxID_OK) {
        event.Skip();
        return;
      }
      if (!page->TransferDataFromWindow()) {
        result_ = 2;
        return;
      }
      std::printf("UseSections=%d\n", page->UseMarkers() ? 1 : 0);
      std::fflush(stdout);
      dialog.EndModal(wxID_OK);
    });
    int answer = dialog.ShowModal();
    if (answer == wxID_OK) return 0;
    return result_ == 2 ? 2 : 1;
  }

 private:
  int result_ = 0;
  ui::WxPrompter prompter_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(HostApp);

int main(int argc, char** argv) { return wxEntry(argc, argv); }
