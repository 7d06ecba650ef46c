// A test-only window for the journeys: shows a note synchronisation dialog
// over a made-up list of notes (names with accents, a PC folder with ":"),
// as a synchronisation will, so it can be walked through with the keyboard
// and AT-SPI.
//
// Usage: sync_dialog_host confirm|conflict
// confirm: OK prints "Chosen N: NAME" for every line still selected, in line
// order, and exits 0. conflict: OK (or Skip) prints "Choice=UseDevice",
// "Choice=UsePc", "Choice=StopSynchronizing" or "Choice=Skip" and exits 0.
// Cancel prints "Cancelled" and exits 1.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <wx/app.h>

#include "notes/NoteSyncList.h"
#include "notes/SyncDialogs.h"
#include "ui/Focus.h"
#include "ui/SyncDialogs.h"

namespace {

// The times of the conflict, said in UTC so the journey knows the words.
constexpr uint32_t kDeviceTime = 1718454600;  // Saturday, Jun 15, 2024, 12:30 PM
constexpr uint32_t kPcTime = 1718562900;      // Sunday, Jun 16, 2024, 06:35 PM

notes::NoteSyncList Fixture() {
  const std::string folder = "/home/ana/Notes: été";
  notes::NoteSyncList list;
  auto add = [&](const char* name, const char* subfolder, notes::NoteAction action) {
    notes::NoteSyncEntry e;
    e.name = name;
    e.subfolder = subfolder;
    e.pcFolder = folder;
    e.storedTime = e.syncTime = 1718000000;
    e.pcTime = kPcTime;
    e.deviceTime = kDeviceTime;
    list.SetAction(list.AddOrReplace(e), action);
  };
  // Entries in another order than the lines, so a wrong mapping shows.
  add("Zoë.txt", "", notes::NoteAction::DeviceToPc);
  add("café.txt", "", notes::NoteAction::PcToDevice);
  add("plan.txt", "travail", notes::NoteAction::Nothing);
  add("Élan.txt", "réunions", notes::NoteAction::Conflict);
  return list;
}

const char* ChoiceName(notes::ConflictChoice choice) {
  switch (choice) {
    case notes::ConflictChoice::UseDevice: return "UseDevice";
    case notes::ConflictChoice::UsePc: return "UsePc";
    case notes::ConflictChoice::StopSynchronizing: return "StopSynchronizing";
    case notes::ConflictChoice::Skip: return "Skip";
    case notes::ConflictChoice::Cancel: break;
  }
  return "Cancel";
}

class HostApp : public wxApp {
 public:
  bool OnInit() override {
    kind_ = argc > 1 ? std::string(argv[1].utf8_str()) : std::string();
    if (kind_ != "confirm" && kind_ != "conflict") {
      std::fprintf(stderr, "usage: sync_dialog_host confirm|conflict\n");
      return false;
    }
    return true;
  }

  int OnRun() override {
    ui::ActivateNewDialogs();
    bool chosen = kind_ == "confirm" ? Confirm() : Conflict();
    if (!chosen) std::printf("Cancelled\n");
    std::fflush(stdout);
    return chosen ? 0 : 1;
  }

 private:
  bool Confirm() {
    notes::NoteSyncList list = Fixture();
    ui::WxNoteDialogs dialogs(nullptr);
    std::vector<size_t> chosen;
    if (!dialogs.ConfirmSynchronization(notes::BuildConfirmLines(list), chosen)) return false;
    for (size_t entry : chosen) std::printf("Chosen %zu: %s\n", entry, notes::NoteDisplayName(list[entry]).c_str());
    return true;
  }

  bool Conflict() {
    notes::NoteSyncList list = Fixture();
    ui::WxNoteDialogs dialogs(nullptr);
    notes::ConflictChoice choice = dialogs.AskConflict(notes::BuildConflictQuestion(list[3]));
    if (choice == notes::ConflictChoice::Cancel) return false;
    std::printf("Choice=%s\n", ChoiceName(choice));
    return true;
  }

  std::string kind_;
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(HostApp);

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  tzset();
  return wxEntry(argc, argv);
}
