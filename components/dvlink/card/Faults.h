#pragma once
// Faults injected into a card for tests, kept in ".quillet/faults.ini"
// (section [Faults]) so that the device library, in whatever process, sees
// them:
//   FailNextWrite=N     the next file written fails with system error N
//                       (29, a write fault, when N is 1); used up by that write
//   RemoveAfterBytes=N  the card is removed (detached) once N bytes of the
//                       next file have been written; used up when it happens
//   SlowWriteMs=N       every piece of 128 KiB written waits N milliseconds
//   FlipBitAfterWrite=1 one bit of the next file written is flipped on the
//                       card once the file is whole, as a failing medium
//                       would; used up by that file
//   RemoveBeforeFlush=1 the card is removed when the library is next asked to
//                       flush it; used up when it happens
#include <cstdint>
#include <optional>
#include <string>

namespace dvlink {

struct Faults {
  uint32_t failNextWrite = 0;                 // 0: none
  std::optional<uint64_t> removeAfterBytes;   // none: no removal planned
  uint32_t slowWriteMs = 0;
  bool flipBitAfterWrite = false;
  bool removeBeforeFlush = false;

  bool Any() const {
    return failNextWrite != 0 || removeAfterBytes || slowWriteMs != 0 || flipBitAfterWrite || removeBeforeFlush;
  }
};

std::string FaultsPath(const std::string& root);
Faults ReadFaults(const std::string& root);
// Writes the faults; with none left the file is removed.
bool WriteFaults(const std::string& root, const Faults& faults);

}  // namespace dvlink
