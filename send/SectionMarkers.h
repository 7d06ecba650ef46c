#pragma once
// The "Sections" page of the options: the user's list of section markers,
// which the device library uses to divide sent text into sections. This is
// the page's whole behaviour without wx; ui/SectionsPage only shows it.
//
// The list lives in "sections.ini" in the user data folder, section
// "Sections", keys "1", "2", ... in list order (the device library reads the
// same keys). Reading stops at the first missing or empty key.
#include <string>
#include <vector>

namespace platform {
class ProfileFile;
}

namespace send {

// The longest marker, in characters.
inline constexpr size_t kMaxMarkerLength = 254;

// Which controls of the page can be used.
struct SectionControls {
  bool list = false;
  bool edit = false;
  bool insert = false;
  bool moveUp = false;
  bool moveDown = false;
  bool remove = false;
};

class SectionMarkers {
 public:
  // The markers of the file (none when it is missing); the first is selected.
  void Load(const platform::ProfileFile& file);
  void Load(std::vector<std::string> markers);

  // The check box "Use section markers".
  bool UseMarkers() const { return useMarkers_; }
  void SetUseMarkers(bool on);

  const std::vector<std::string>& Markers() const { return markers_; }
  // The selected marker's position, -1 for none.
  int Selection() const { return selection_; }
  // The user picked a marker in the list: the edit shows it.
  void Select(int index);

  // The edit "Type or paste marker" and its character count.
  const std::string& EditText() const { return editText_; }
  bool EditModified() const { return editModified_; }
  // The user typed: the text is kept (at most kMaxMarkerLength characters),
  // and the edit counts as modified.
  void SetEditText(const std::string& text);
  // "(12 characters)".
  std::string CharacterCountText() const;

  SectionControls Controls() const;

  // The edit's text replaces the selected marker when it was changed; then
  // markers left empty go. Runs when the edit loses the focus and before
  // Insert New and OK.
  void CommitEdit();
  // "Insert New": an empty marker at the selected place (the top when none
  // is selected), selected. True: the focus belongs in the edit now.
  bool InsertNew();
  // "Remove": the selected marker goes (a pending edit with it); its
  // neighbour below, or above when it was the last, is selected.
  void Remove();
  // "Move Up" / "Move Down": the selected marker trades places with its
  // neighbour and stays selected; a pending edit moves along with it.
  // False when there was nothing to move.
  bool MoveUp();
  bool MoveDown();

  // What a screen reader is told after a marker moved or was removed, for
  // example "Part, 1 of 3"; empty when nothing is selected.
  std::string PlaceText() const;

  // OK: commits the edit and, only while markers are in use, replaces the
  // file's list by the non-empty markers. False when the file could not be
  // written; the caller says "Error writing section marks.".
  bool Save(platform::ProfileFile& file);

 private:
  void RemoveEmptyMarkers();
  // The edit shows the selected marker (empty without one, or while the edit
  // is disabled) and counts as unchanged.
  void ShowSelection();

  std::vector<std::string> markers_;
  int selection_ = -1;
  bool useMarkers_ = false;
  std::string editText_;
  bool editModified_ = false;
};

// A marker as the page keeps it: at most kMaxMarkerLength characters (never
// a character cut in half), and line breaks and other control characters made
// spaces, since a marker is one line of "sections.ini".
std::string CleanMarker(const std::string& text);

}  // namespace send
