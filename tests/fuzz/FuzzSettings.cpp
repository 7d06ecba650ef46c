// The settings file as the program reads it at start (the file settings
// store and the settings record with the recent folders) and writes it when
// it ends, with options and folders changed by the user. What it wrote, it
// reads back the same at the next start, whatever the file held before.
#include "FuzzSupport.h"
#include "core/TransferSettings.h"
#include "platform/ConfigStore.h"

namespace {

// The user changes options: every value differs from what was read.
void ChangeEverything(core::TransferSettings& s) {
  for (long* number : {&s.PromptOnDelete, &s.Sounds, &s.AutoPreview, &s.LineOriented, &s.NotSpokenWord,
                       &s.UseSections, &s.WarnWhenQueueing, &s.UpdateAtStartup, &s.FileNameAsTitle, &s.TSM,
                       &s.TSMScale, &s.CompressPauses, &s.CompressPausePercent, &s.MinPauseMS, &s.PoleForDTBs,
                       &s.SyncOnConnect, &s.SyncNotes, &s.VerifyCopies})
    *number = *number == 0 ? 1 : 0;
  for (std::string* text : {&s.SourceDir, &s.DefFolder, &s.TempPath}) *text = text->empty() ? "/changed" : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzz::WorkFolder() + "/config/settings.ini";
  fuzz::WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string defaultTemp = fuzz::WorkFolder() + "/tmp";

  core::TransferSettings settings;
  std::vector<std::string> folders;
  {
    auto store = platform::OpenFileConfigStore(path);
    settings.Load(*store, defaultTemp);
    folders = core::LoadRecentFolders(*store);
    if (folders.size() > core::kMaxRecentFolders) fuzz::Fail("at most 21 recent folders are read");
    for (const std::string& f : folders)
      if (f.empty()) fuzz::Fail("the recent folders stop at the first empty one");
    // As the program ends: everything written back.
    ChangeEverything(settings);
    settings.Save(*store);
    if (!folders.empty()) folders.erase(folders.begin());
    folders.push_back("/changed");
    core::SaveRecentFolders(*store, folders);
    // A folder with a line end in its name cannot be kept in the file.
    std::erase_if(folders, [](const std::string& f) { return f.find_first_of("\r\n") != std::string::npos; });
  }
  auto again = platform::OpenFileConfigStore(path);
  core::TransferSettings reread;
  reread.Load(*again, defaultTemp);
  if (!(reread == settings)) fuzz::Fail("the saved settings read back the same");
  if (core::LoadRecentFolders(*again) != folders) fuzz::Fail("the saved recent folders read back the same");
  return 0;
}
