/*
 * Turns sync entries into the wording of the note dialogs. BuildConfirmLines walks the list and
 * makes a sorted line for each entry with something to do, carrying its index so that a selection
 * can be traced back; BuildConflictQuestion puts both change times of one entry into words. Both
 * name notes through NoteDisplayName, so a note reads the same in either place.
 */
#include "notes/SyncDialogs.h"

#include <algorithm>
#include <ctime>

#include "platform/TextPath.h"

namespace notes {
namespace {

std::string LocalTime(uint32_t seconds) {
  time_t t = static_cast<time_t>(seconds);
  struct tm local {};
  if (!localtime_r(&t, &local)) return "an unknown time";
  char text[64];
  strftime(text, sizeof text, "%A, %b %d, %Y, %I:%M %p", &local);
  return text;
}

}  // namespace

std::string NoteDisplayName(const NoteSyncEntry& entry) {
  return entry.subfolder.empty() ? entry.name : entry.subfolder + "\\" + entry.name;
}

std::vector<ConfirmLine> BuildConfirmLines(const NoteSyncList& list) {
  std::vector<ConfirmLine> lines;
  for (size_t i = 0; i < list.Size(); ++i) {
    const NoteSyncEntry& e = list[i];
    const char* link = nullptr;
    switch (e.action) {
      case NoteAction::PcToDevice: link = " from "; break;
      case NoteAction::DeviceToPc: link = " to "; break;
      case NoteAction::Conflict: link = " <> "; break;
      // This continue belongs to the for loop, so link is set whenever the text below is built.
      case NoteAction::Nothing: continue;
    }
    std::string text = NoteDisplayName(e) + link + e.pcFolder;
    if (e.action == NoteAction::Conflict) text += " [prompting required]";
    // The index is the position in list, so it stays right when the lines are sorted.
    lines.push_back({std::move(text), i});
  }
  // Stable, so lines with equal text keep their list order.
  std::stable_sort(lines.begin(), lines.end(), [](const ConfirmLine& a, const ConfirmLine& b) {
    return platform::ToLowerAscii(a.text) < platform::ToLowerAscii(b.text);
  });
  return lines;
}

ConflictQuestion BuildConflictQuestion(const NoteSyncEntry& entry) {
  ConflictQuestion q;
  q.nameLine = "Note name: " + NoteDisplayName(entry);
  q.timesLine = "On the Quillet: changed " + LocalTime(entry.deviceTime) + ". On your PC: changed " +
                LocalTime(entry.pcTime) + ".";
  return q;
}

std::string RetrievePrompt(int selectedFiles) {
  return std::string("Select the folder where the file") + (selectedFiles > 1 ? "s" : "") + " will be saved.";
}

}  // namespace notes
