#pragma once
// The favourites box: recently used PC folders, newest first, no two equal
// without regard to case. After a restart the audio-book service's folder,
// when known, stands first; it is shown but never saved.
#include <string>
#include <vector>

#include "platform/ConfigStore.h"

namespace app {

class RecentFolders {
 public:
  void Load(const platform::ConfigStore& store, const std::string& serviceFolder);
  // Puts the folder in front (moving it when listed); the list keeps 21 entries.
  void Add(const std::string& folder);
  // Writes the list without empty entries and without the service folder.
  void Save(platform::ConfigStore& store, const std::string& serviceFolder) const;
  void Clear() { entries_.clear(); }
  const std::vector<std::string>& Entries() const { return entries_; }

  // The box's picking rules: picking an entry with the arrows or the
  // drop-down list marks it; it is applied when the box loses the focus.
  void OnBoxFocused() { picked_ = false; }
  void OnEntryPicked() { picked_ = true; }
  // True (and cleared) when a picked entry waits to be applied.
  bool TakePicked() {
    bool was = picked_;
    picked_ = false;
    return was;
  }

 private:
  std::vector<std::string> entries_;
  bool picked_ = false;
};

}  // namespace app
