// Notes kept alike on the device and the PC.
#include "app/CQLUI.h"

namespace app {

// Filled in by note synchronisation.
void CQLUI::PrepareNotesFolder() {}
// Filled in by note synchronisation.
void CQLUI::EnsureSyncId() {}
// Filled in by note synchronisation.
void CQLUI::OpenNoteSync() {}
// Filled in by note synchronisation.
int CQLUI::SynchronizeNotes() { return 0; }
// Filled in by note synchronisation.
bool CQLUI::SaveNoteSync() { return true; }
// Filled in by note synchronisation.
bool CQLUI::ProcessDeletionList() { return false; }

}  // namespace app
