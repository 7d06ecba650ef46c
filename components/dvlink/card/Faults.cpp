/*
 * Turns the faults.ini of a card into a Faults value and back. A missing file and a value without
 * faults mean the same, so WriteFaults removes the file when Any() is false. The numbers are read
 * with ParseByteCount, so sizes such as "128K" work here too.
 */
#include "Faults.h"

#include <unistd.h>

#include "CardInfo.h"
#include "platform/Folders.h"
#include "platform/ProfileFile.h"

namespace dvlink {
namespace {
constexpr const char* kSection = "Faults";
}

std::string FaultsPath(const std::string& root) { return MetaFolder(root) + "/faults.ini"; }

Faults ReadFaults(const std::string& root) {
  Faults f;
  const std::string path = FaultsPath(root);
  // Without a regular file every field keeps its default, which is no fault.
  if (!platform::IsRegularFile(path)) return f;
  platform::ProfileFile ini(path);
  uint64_t n = 0;
  if (ParseByteCount(ini.ReadText(kSection, "FailNextWrite"), n) && n != 0)
    f.failNextWrite = n == 1 ? 29 : static_cast<uint32_t>(n);
  if (ParseByteCount(ini.ReadText(kSection, "RemoveAfterBytes"), n)) f.removeAfterBytes = n;
  if (ParseByteCount(ini.ReadText(kSection, "SlowWriteMs"), n)) f.slowWriteMs = static_cast<uint32_t>(n);
  f.flipBitAfterWrite = ParseByteCount(ini.ReadText(kSection, "FlipBitAfterWrite"), n) && n != 0;
  f.removeBeforeFlush = ParseByteCount(ini.ReadText(kSection, "RemoveBeforeFlush"), n) && n != 0;
  return f;
}

bool WriteFaults(const std::string& root, const Faults& faults) {
  const std::string path = FaultsPath(root);
  // A file that was never there also counts as success.
  if (!faults.Any()) return unlink(path.c_str()) == 0 || !platform::IsRegularFile(path);
  platform::ProfileFile ini(path);
  // Faults that are no longer set are not written below, so their old keys have to go first.
  ini.DeleteSection(kSection);
  bool ok = true;
  if (faults.failNextWrite) ok &= ini.Write(kSection, "FailNextWrite", std::to_string(faults.failNextWrite));
  // Tests whether a value is present, not whether it is 0: removal after 0 bytes is a fault of its
  // own.
  if (faults.removeAfterBytes)
    ok &= ini.Write(kSection, "RemoveAfterBytes", std::to_string(*faults.removeAfterBytes));
  if (faults.slowWriteMs) ok &= ini.Write(kSection, "SlowWriteMs", std::to_string(faults.slowWriteMs));
  if (faults.flipBitAfterWrite) ok &= ini.Write(kSection, "FlipBitAfterWrite", "1");
  if (faults.removeBeforeFlush) ok &= ini.Write(kSection, "RemoveBeforeFlush", "1");
  return ok;
}

}  // namespace dvlink
