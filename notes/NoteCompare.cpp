#include "notes/NoteCompare.h"

#include <vector>

namespace notes {

bool NearlyEqual(uint32_t a, uint32_t b) { return (a > b ? a - b : b - a) < 3; }

NoteAction DecideAction(uint32_t p, uint32_t v, uint32_t s) {
  if (NearlyEqual(p, v)) return NoteAction::Nothing;
  const bool pcChanged = !NearlyEqual(p, s);
  const bool deviceChanged = !NearlyEqual(v, s);
  if (pcChanged && deviceChanged) return NoteAction::Conflict;
  // One side kept the stored time: the other side's change goes across, also
  // when that change put back an older file. (Deciding by the later time
  // here would copy an unchanged device note over a PC note the user had
  // just restored, and the restored version would be lost.)
  if (deviceChanged) return NoteAction::DeviceToPc;
  if (pcChanged) return NoteAction::PcToDevice;
  // Neither moved away from the stored time, yet they differ: the later one.
  return p > v ? NoteAction::PcToDevice : NoteAction::DeviceToPc;
}

bool CompareEntries(NoteSyncList& list, NoteFileTimes& times) {
  bool any = false;
  std::vector<size_t> gone;
  for (size_t i = list.Size(); i-- > 0;) {
    NoteSyncEntry& e = list[i];
    FileState pc = times.PcFile(e);
    FileState dev = times.DeviceFile(e);
    if (pc.kind == FileState::Missing || dev.kind == FileState::Missing) {
      gone.push_back(i);
      continue;
    }
    list.SetAction(i, NoteAction::Nothing);
    if (pc.kind == FileState::Present && dev.kind == FileState::Present) {
      if (e.synchronised) list.SetAction(i, DecideAction(pc.time, dev.time, e.storedTime));
      list.SetTimes(i, pc.time, dev.time);
    }
    any = any || e.action != NoteAction::Nothing;
  }
  list.RemoveIndices(std::move(gone));
  return any;
}

}  // namespace notes
