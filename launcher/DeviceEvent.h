#pragma once
// One device change as the launcher sees it, whatever told it: the desktop's
// volume monitor, the folder of attached simulated cards or the test feed.
#include <string>

namespace launcher {

// What happened; the names follow the classic device-change notifications,
// whose words the diagnostic log keeps.
enum class ChangeCode {
  ConfigChanged,
  Arrival,
  QueryRemove,
  QueryRemoveFailed,
  RemovePending,
  RemoveComplete,
  TypeSpecific,
  NodesChanged,  // never logged
  Unknown,
};

// What the change is about; None when it carries no record.
enum class DeviceKind { None, Oem, Volume, Port, Other };

struct DeviceEvent {
  ChangeCode code = ChangeCode::Unknown;
  DeviceKind kind = DeviceKind::None;
  // Volume records: the mount point or the card folder (may be empty when the
  // volume has no local path), whether only the medium changed in a drive
  // that stays, and whether it is a network volume.
  std::string volume;
  bool mediaOnly = false;
  bool network = false;
};

// A change of a volume record.
inline DeviceEvent VolumeEvent(ChangeCode code, const std::string& path, bool mediaOnly = false,
                               bool network = false) {
  DeviceEvent e;
  e.code = code;
  e.kind = DeviceKind::Volume;
  e.volume = path;
  e.mediaOnly = mediaOnly;
  e.network = network;
  return e;
}

}  // namespace launcher
