/*
 * Holds the favourites in one vector, filled from the settings store and reordered in memory;
 * changes reach the store only through Save.
 */
#include "app/RecentFolders.h"

#include <algorithm>

#include "core/TransferSettings.h"
#include "platform/TextPath.h"

namespace app {

void RecentFolders::Load(const platform::ConfigStore& store, const std::string& serviceFolder) {
  entries_.clear();
  if (!serviceFolder.empty()) entries_.push_back(serviceFolder);
  for (const std::string& folder : core::LoadRecentFolders(store)) entries_.push_back(folder);
}

void RecentFolders::Add(const std::string& folder) {
  if (folder.empty()) return;
  // Goes before the size check, so moving a listed folder within 21 entries drops no other.
  std::erase_if(entries_, [&](const std::string& e) { return platform::EqualsNoCase(e, folder); });
  // A new folder on 21 entries drops the last, leaving 20 before the insert.
  if (entries_.size() > 20) entries_.erase(entries_.begin() + 20);
  entries_.insert(entries_.begin(), folder);
}

void RecentFolders::Save(platform::ConfigStore& store, const std::string& serviceFolder) const {
  std::vector<std::string> kept;
  for (const std::string& e : entries_) {
    // Load adds the service folder itself; a saved one would then appear twice.
    if (e.empty() || (!serviceFolder.empty() && platform::EqualsNoCase(e, serviceFolder))) continue;
    kept.push_back(e);
  }
  core::SaveRecentFolders(store, kept);
}

}  // namespace app
