// The note pairs' store and the deletion list, as damaged or hand-edited
// files give them: whatever is loaded names no path outside the folders it
// is joined to, every loaded pair writes and reads back as itself, and the
// deletion list gives no line that could lead off the card.
#include "FuzzSupport.h"
#include "notes/DeletionList.h"
#include "notes/NoteSyncList.h"
#include "platform/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> files = fuzz::SplitFiles(data, size, 2);
  const std::string path = fuzz::WorkFolder() + "/NoteSync.ini";
  fuzz::WriteFile(path, files[0]);
  platform::ProfileFile store(path);
  for (const std::string& section : store.Sections()) {
    notes::NoteSyncList list;
    list.Load(store, section);
    for (const notes::NoteSyncEntry& e : list.Entries()) {
      if (!notes::IsSafeDeviceName(e.name) || !notes::IsSafeSubfolder(e.subfolder))
        fuzz::Fail("a loaded pair stays inside the NOTES folder");
      if (e.pcFolder.empty() || e.pcFolder[0] != '/') fuzz::Fail("a loaded PC folder is a full path");
      if (e.storedTime == 0 || e.syncTime == 0) fuzz::Fail("a loaded pair has both times");
      auto again = notes::ParseEntry(notes::FormatEntry(e));
      if (!again || again->name != e.name || again->pcFolder != e.pcFolder || again->subfolder != e.subfolder ||
          again->storedTime != e.storedTime || again->syncTime != e.syncTime || again->synchronised != e.synchronised)
        fuzz::Fail("a loaded pair writes and reads back as itself");
      if (list.Find(e.name, e.subfolder) < 0) fuzz::Fail("a loaded pair is found");
    }
  }
  for (const std::string& line : notes::ParseDeletionList(files.size() > 1 ? files[1] : std::string())) {
    if (line.empty()) fuzz::Fail("no empty line");
    for (unsigned char c : line)
      if (c < 32 || c == 127) fuzz::Fail("no control character");
    size_t start = 0;
    while (start <= line.size()) {
      size_t end = line.find_first_of("\\/", start);
      if (end == std::string::npos) end = line.size();
      if (line.compare(start, end - start, "..") == 0) fuzz::Fail("no line names a parent folder");
      start = end + 1;
    }
  }
  return 0;
}
