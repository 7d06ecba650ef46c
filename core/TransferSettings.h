#pragma once
// The user's persistent choices, read at start and written when a normal run
// ends. Stored in the settings file, group "Settings", one value per field
// under the names below; the recent PC folders in the group "RecentFolders".
#include <string>
#include <vector>

#include "platform/ConfigStore.h"

namespace core {

inline constexpr char kSettingsGroup[] = "Settings";
inline constexpr char kRecentFoldersGroup[] = "RecentFolders";
inline constexpr char kFileNameAsTitleValue[] = "FileNameAsTitle";
inline constexpr int kMaxRecentFolders = 21;

struct TransferSettings {
  long PromptOnDelete = 1;
  long Sounds = 1;
  std::string SourceDir;
  long AutoPreview = 1;
  long LineOriented = 0;
  long NotSpokenWord = 0;
  long UseSections = 1;
  long WarnWhenQueueing = 1;
  long UpdateAtStartup = 1;
  long FileNameAsTitle = 0;
  std::string DefFolder = "\\";
  long TSM = 0;
  long TSMScale = 150000;
  long CompressPauses = 0;
  long CompressPausePercent = 50000;
  long MinPauseMS = 250;
  long PoleForDTBs = 1;
  long SyncOnConnect = 1;
  long SyncNotes = 1;
  std::string TempPath;
  // 1: every batch's copies are read back from the card before it counts as
  // done; 0: only when the sources are deleted after sending, which is always
  // verified.
  long VerifyCopies = 0;

  // Reads every value in table order; a missing value, or a number stored as
  // something that is not a whole number, takes its default. `defaultTempPath`
  // is the default of TempPath. An existing empty text stays empty.
  void Load(const platform::ConfigStore& store, const std::string& defaultTempPath);
  // Writes every value in table order; write failures are ignored.
  void Save(platform::ConfigStore& store) const;
  // Writes FileNameAsTitle alone (the Options sheet's confirmation does it at once).
  void SaveFileNameAsTitle(platform::ConfigStore& store) const;

  bool operator==(const TransferSettings&) const = default;
};

// The recent folders: values "1", "2", ... read up to the first missing or
// empty one, at most 21.
std::vector<std::string> LoadRecentFolders(const platform::ConfigStore& store);
// Deletes the whole group and writes the folders as "1", "2", ...
void SaveRecentFolders(platform::ConfigStore& store, const std::vector<std::string>& folders);

}  // namespace core
