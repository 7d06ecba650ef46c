#pragma once
// What the note dialogs show and give back, without the windows: the lines
// of the confirmation list, the conflict question, the folder prompts. The
// wx dialogs in ui/ show these; tests answer through a script.
#include <cstdint>
#include <string>
#include <vector>

#include "notes/NoteSyncList.h"

namespace notes {

// One line of the confirmation list and the entry it stands for.
struct ConfirmLine {
  std::string text;
  size_t entry = 0;
};

// The note as the user knows it: "work\plan.txt", or "plan.txt" directly in NOTES.
std::string NoteDisplayName(const NoteSyncEntry& entry);
// A line for every entry with something to do: name, " from " (PC to device),
// " to " (device to PC) or " <> " (conflict), the PC folder, and for a
// conflict " [prompting required]". In alphabetical order of their text,
// ignoring case, which is also the order the notes are handled in.
std::vector<ConfirmLine> BuildConfirmLines(const NoteSyncList& list);

// The conflict dialog's answer.
enum class ConflictChoice { UseDevice, UsePc, StopSynchronizing, Skip, Cancel };

// What the conflict dialog says: "Note name: work\plan.txt", and the times of
// both copies so that the user can choose knowingly.
struct ConflictQuestion {
  std::string nameLine;
  std::string timesLine;
};
ConflictQuestion BuildConflictQuestion(const NoteSyncEntry& entry);
inline constexpr const char* kConflictText =
    "Both the file on the Quillet and the file on your PC have been modified since this note was last "
    "synchronized.\n\nWhat do you want to do?";

// The Select Folder prompt of Retrieve: "file" for one file, "files" for more.
std::string RetrievePrompt(int selectedFiles);
inline constexpr const char* kNewFilesPrompt = "Select the folder where new files will be saved.";

// The dialogs note synchronisation and retrieval open; the wx window gives
// them, tests script them.
class NoteDialogs {
 public:
  virtual ~NoteDialogs() = default;
  // The confirmation list, every line selected at first. True on OK with the
  // entries of the lines still selected, in line order.
  virtual bool ConfirmSynchronization(const std::vector<ConfirmLine>& lines, std::vector<size_t>& chosen) = 0;
  // A note changed on both sides; the first choice (the Quillet's file) is preset.
  virtual ConflictChoice AskConflict(const ConflictQuestion& question) = 0;
  // A PC folder, starting at `folder`. True on OK with the chosen folder.
  virtual bool ChoosePcFolder(const std::string& prompt, std::string& folder) = 0;
};

}  // namespace notes
