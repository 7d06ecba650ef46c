#pragma once
// Which way each pair of notes is to be copied.
#include <cstdint>

#include "notes/NoteSyncList.h"

namespace notes {

// Two times count as equal when they differ by less than 3 seconds (a FAT
// card keeps times to 2 seconds).
bool NearlyEqual(uint32_t a, uint32_t b);

// The action for the PC time, the device time and the stored time of a pair.
// A side whose time still equals the stored time is unchanged, and the side
// that changed wins, even when it went back to an older file; changed on
// both sides is a conflict for the user.
NoteAction DecideAction(uint32_t pcTime, uint32_t deviceTime, uint32_t storedTime);

// What the comparison learns about one file of a pair.
struct FileState {
  enum Kind { Missing, Unknown, Present };  // Unknown: its folder could not be read
  Kind kind = Missing;
  uint32_t time = 0;
};

// Looks the two files of a pair up; each file's time is read once per
// comparison.
class NoteFileTimes {
 public:
  virtual ~NoteFileTimes() = default;
  virtual FileState PcFile(const NoteSyncEntry& entry) = 0;
  virtual FileState DeviceFile(const NoteSyncEntry& entry) = 0;
};

// Walks the list: a pair whose file is gone from either side is forgotten;
// every other pair gets its action and the two times. True when any pair
// needs an action. A pair that is not synchronised is never given one.
bool CompareEntries(NoteSyncList& list, NoteFileTimes& times);

}  // namespace notes
