// The settings file as the program reads it at start (the file settings
// store and the settings record with the recent folders) and writes it when
// it ends, with options and folders changed by the user. What it wrote, it
// reads back the same at the next start, whatever the file held before.
#include <wx/init.h>
#include <wx/log.h>

#include "FuzzSupport.h"
#include "app/TransferSettings.h"
#include "platform/ConfigStore.h"

namespace {

// The program initialises wx before it reads its settings. wx reports
// malformed lines through its log; here they would only flood the run. A
// failed wx assertion is a fault: the program would show it in a dialog.
void StartWx() {
  static wxInitializer initialized;
  wxLog::EnableLogging(false);
  wxSetAssertHandler([](const wxString& file, int line, const wxString&, const wxString& condition,
                        const wxString&) {
    std::fprintf(stderr, "wx assertion failed: %s at %s:%d\n", static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(file.utf8_str()), line);
    fuzz::Fail("wx asserts nothing about a settings file");
  });
}

// The user changes options: every value differs from what was read.
void ChangeEverything(app::TransferSettings& s) {
  for (long* number : {&s.PromptOnDelete, &s.Sounds, &s.AutoPreview, &s.LineOriented, &s.NotSpokenWord,
                       &s.UseSections, &s.WarnWhenQueueing, &s.UpdateAtStartup, &s.FileNameAsTitle, &s.TSM,
                       &s.TSMScale, &s.CompressPauses, &s.CompressPausePercent, &s.MinPauseMS, &s.PoleForDTBs,
                       &s.SyncOnConnect, &s.SyncNotes})
    *number = *number == 0 ? 1 : 0;
  for (std::string* text : {&s.SourceDir, &s.DefFolder, &s.TempPath}) *text = text->empty() ? "/changed" : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartWx();
  const std::string path = fuzz::WorkFolder() + "/config/settings.ini";
  fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string defaultTemp = fuzz::WorkFolder() + "/tmp";

  app::TransferSettings settings;
  std::vector<std::string> folders;
  {
    auto store = platform::OpenFileConfigStore(path);
    settings.Load(*store, defaultTemp);
    folders = app::LoadRecentFolders(*store);
    if (folders.size() > app::kMaxRecentFolders) fuzz::Fail("at most 21 recent folders are read");
    for (const std::string& f : folders)
      if (f.empty()) fuzz::Fail("the recent folders stop at the first empty one");
    // As the program ends: everything written back.
    ChangeEverything(settings);
    settings.Save(*store);
    if (!folders.empty()) folders.erase(folders.begin());
    folders.push_back("/changed");
    app::SaveRecentFolders(*store, folders);
  }
  auto again = platform::OpenFileConfigStore(path);
  app::TransferSettings reread;
  reread.Load(*again, defaultTemp);
  if (!(reread == settings)) fuzz::Fail("the saved settings read back the same");
  if (app::LoadRecentFolders(*again) != folders) fuzz::Fail("the saved recent folders read back the same");
  return 0;
}
