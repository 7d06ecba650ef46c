/*
 * Edits an ordered list of section names in memory, with one selected entry whose text also stands
 * in an edit field. SetEditText changes only that field and sets editModified_; CommitEdit writes
 * it into the list. ShowSelection fills the field again and clears the flag, which drops text not
 * yet committed. InsertNew and Save commit first, while Select and Remove do not. selection_ is -1
 * when nothing is selected.
 */
#include "send/SectionMarkers.h"

#include "platform/ProfileFile.h"
#include "send/SendRules.h"

namespace send {
namespace {

constexpr const char* kSection = "Sections";
// Far more markers than anyone keeps; the list ends at the first gap anyway.
constexpr int kMostMarkers = 10000;

}  // namespace

std::string CleanMarker(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool startsCharacter = (c & 0xC0) != 0x80;
    // Only a byte that starts a UTF-8 character is counted, and the cut comes before the first one
    // past the limit, so a two-byte letter counts once and is not split.
    if (startsCharacter && ++characters > kMaxMarkerLength) break;
    out += (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
  }
  return out;
}

void SectionMarkers::Load(const platform::ProfileFile& file) { Load(file.ReadNumbered(kSection, kMostMarkers)); }

void SectionMarkers::Load(std::vector<std::string> markers) {
  markers_.clear();
  for (std::string& m : markers) markers_.push_back(CleanMarker(m));
  selection_ = markers_.empty() ? -1 : 0;
  ShowSelection();
}

void SectionMarkers::SetUseMarkers(bool on) {
  useMarkers_ = on;
  // A change typed before the box was cleared stays pending; otherwise the
  // edit shows the selected marker again.
  if (!editModified_) ShowSelection();
}

void SectionMarkers::Select(int index) {
  if (index < -1 || index >= static_cast<int>(markers_.size())) return;
  selection_ = index;
  ShowSelection();
}

void SectionMarkers::SetEditText(const std::string& text) {
  if (!Controls().edit) return;
  editText_ = CleanMarker(text);
  editModified_ = true;
}

std::string SectionMarkers::CharacterCountText() const {
  return "(" + std::to_string(CountCharacters(editText_)) + " characters)";
}

SectionControls SectionMarkers::Controls() const {
  SectionControls c;
  if (!useMarkers_) return c;
  c.insert = true;
  if (markers_.empty()) return c;
  c.list = c.edit = c.remove = true;
  c.moveUp = selection_ > 0;
  // The test for -1 is needed: with two markers and none selected, -1 < 1 would allow a move.
  c.moveDown = selection_ != -1 && selection_ < static_cast<int>(markers_.size()) - 1;
  return c;
}

void SectionMarkers::ShowSelection() {
  if (Controls().edit && selection_ >= 0) editText_ = markers_[selection_];
  else editText_.clear();
  editModified_ = false;
}

void SectionMarkers::RemoveEmptyMarkers() {
  // Runs backwards so that erasing does not shift the entries still to be visited. A removed
  // selection passes to the next marker, else to the last, and becomes -1 when none is left: "a",
  // "", "b" with index 1 selected ends with "b" selected.
  for (int i = static_cast<int>(markers_.size()) - 1; i >= 0; --i) {
    if (!markers_[i].empty()) continue;
    markers_.erase(markers_.begin() + i);
    if (i < selection_) {
      --selection_;
    } else if (i == selection_) {
      int last = static_cast<int>(markers_.size()) - 1;
      selection_ = selection_ <= last ? selection_ : last;
    }
  }
  ShowSelection();
}

void SectionMarkers::CommitEdit() {
  if (editModified_ && selection_ >= 0) markers_[selection_] = editText_;
  RemoveEmptyMarkers();
}

bool SectionMarkers::InsertNew() {
  if (!useMarkers_) return false;
  CommitEdit();
  // Read only after CommitEdit, which may have removed empty markers and moved the selection.
  int at = selection_ < 0 ? 0 : selection_;
  markers_.insert(markers_.begin() + at, std::string());
  selection_ = at;
  ShowSelection();
  return true;
}

void SectionMarkers::Remove() {
  if (selection_ < 0 || !useMarkers_) return;
  markers_.erase(markers_.begin() + selection_);
  int last = static_cast<int>(markers_.size()) - 1;
  if (selection_ > last) selection_ = last;
  ShowSelection();
}

bool SectionMarkers::MoveUp() {
  if (!Controls().moveUp) return false;
  // The edit is left alone: the selection moves with its marker, so a pending change still belongs
  // to it.
  std::swap(markers_[selection_], markers_[selection_ - 1]);
  --selection_;
  return true;
}

bool SectionMarkers::MoveDown() {
  if (!Controls().moveDown) return false;
  std::swap(markers_[selection_], markers_[selection_ + 1]);
  ++selection_;
  return true;
}

std::string SectionMarkers::PlaceText() const {
  if (selection_ < 0) return {};
  // A pending edit belongs to the selected marker: say what the user sees.
  const std::string& name = editModified_ ? editText_ : markers_[selection_];
  return (name.empty() ? std::string("Empty marker") : name) + ", " + std::to_string(selection_ + 1) + " of " +
         std::to_string(markers_.size());
}

bool SectionMarkers::Save(platform::ProfileFile& file) {
  CommitEdit();
  // With markers off the file is not written, though a pending edit has by now gone into the list.
  if (!useMarkers_) return true;
  std::vector<std::string> written;
  for (const std::string& m : markers_) {
    if (!m.empty()) written.push_back(m);
  }
  return file.WriteNumbered(kSection, written);
}

}  // namespace send
