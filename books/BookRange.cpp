#include "books/BookRange.h"

#include <new>
#include <strings.h>

#include "core/ProgramUtilities.h"

namespace books {

using core::ProgramUtilities;

void BookRange::Say(const std::string& text) {
  core::ProgramUtilities::ShowMessageBox(prompter_, text);
}

bool BookRange::LoadNavigation(bool infoOnly) {
  points_.clear();
  std::string text;
  if (navigationPath.empty() || !core::ProgramUtilities::ReadTextFile(navigationPath, text)) {
    Say("Unable to open navigation points.");
    return false;
  }
  try {
    ParseNavigation(text, speedFactor, infoOnly, info_, points_);
  } catch (const std::bad_alloc&) {
    points_.clear();
    Say("Not enough memory to load navigation points.");
    return false;
  }
  if (infoOnly || !points_.empty() || info_.type == BookType::Text) return true;
  Say("Error loading navigation points.\nNo navigation points were found.");
  return false;
}

uint64_t BookRange::Span(size_t a, size_t b) const {
  uint32_t from = points_[a].position, to = points_[b].position;
  return to > from ? to - from : 0;
}

bool BookRange::CheckSpace() {
  if (points_.empty()) return false;
  if (freeSpace < kBookSpaceReserve) {
    Say("There is not enough free space on your flash card\nfor a Digital Talking Book.");
    return false;
  }
  for (size_t i = 0; i < FromCount(); ++i)
    if (Span(i, i + 1) <= AvailableSpace()) return true;
  Say("There is not enough space on your flash card\nfor any of the items in this book.");
  return false;
}

bool BookRange::WholeBookFits() const {
  return !points_.empty() && points_.back().position <= AvailableSpace();
}

void BookRange::SelectWholeBook() {
  if (points_.empty()) return;
  size_t last = points_.size() >= 2 ? points_.size() - 2 : 0;
  SetResults(0, last);
}

void BookRange::SetResults(size_t f, size_t t) {
  fromId = points_[f].identifier;
  fromLabel = points_[f].label;
  fromRaw = RawValue(points_[f].position, speedFactor);
  throughId = points_[t].identifier;
  throughLabel = points_[t].label;
  throughRaw = RawValue(points_[t].position, speedFactor);
  totalRaw = RawValue(points_.back().position, speedFactor);
}

std::vector<std::string> BookRange::FromLabels() const {
  std::vector<std::string> labels;
  for (size_t i = 0; i < FromCount(); ++i) labels.push_back(points_[i].label);
  return labels;
}

int BookRange::InitialFrom() const {
  if (FromCount() == 0) return -1;
  uint64_t resume = uint64_t{ScaledValue(existingStart, speedFactor)} + existingPosition;
  if (resume == 0) return 0;
  for (size_t j = 0; j < FromCount(); ++j)
    if (points_[j].position > resume) return j == 0 ? 0 : static_cast<int>(j - 1);
  return 0;
}

BookRange::ThroughList BookRange::ThroughFor(int fromEntry) const {
  ThroughList list;
  if (fromEntry < 0 || static_cast<size_t>(fromEntry) >= FromCount()) return list;
  size_t i = static_cast<size_t>(fromEntry);
  size_t end = 0;  // the point after the last one that fits; 0: none
  for (size_t j = i + 1; j < points_.size(); ++j)
    if (Span(i, j) <= AvailableSpace()) end = j;
  if (end == 0) return list;
  for (size_t k = i; k < end; ++k) list.labels.push_back(points_[k].label);
  if (end == points_.size() - 1) list.labels.push_back(kEndOfBook);
  list.selected = static_cast<int>(list.labels.size()) - 1;
  return list;
}

bool BookRange::ReadSelection(int fromEntry, int throughEntry, size_t& f, size_t& t) const {
  if (fromEntry < 0 || throughEntry < 0) return false;
  ThroughList through = ThroughFor(fromEntry);
  if (static_cast<size_t>(throughEntry) >= through.labels.size()) return false;
  f = static_cast<size_t>(fromEntry);
  t = f + static_cast<size_t>(throughEntry);
  // "<end of book>" comes right after the last point before the end marker.
  if (through.labels[static_cast<size_t>(throughEntry)] == kEndOfBook &&
      static_cast<size_t>(throughEntry) == through.labels.size() - 1 && t + 1 == points_.size())
    --t;
  return t >= f && t + 1 < points_.size();
}

std::string BookRange::StatusText(int fromEntry, int throughEntry) const {
  size_t f = 0, t = 0;
  if (!ReadSelection(fromEntry, throughEntry, f, t)) return "(Selection will not fit on card.)";
  uint64_t size = Span(f, t + 1);
  std::string text = core::ProgramUtilities::FormatSize(static_cast<uint32_t>(size)) + " selected";
  // The reader names the bit rate of the recording it makes (kbit/s).
  if (info_.mp3BitRate > 0)
    text += ", " + core::ProgramUtilities::FormatListeningTime(size * 8 / (uint64_t(info_.mp3BitRate) * 1000)) + " of listening";
  return text;
}

bool BookRange::Accept(int fromEntry, int throughEntry) {
  size_t f = 0, t = 0;
  if (!ReadSelection(fromEntry, throughEntry, f, t)) {
    Say("Error getting ranges.");
    return false;
  }
  SetResults(f, t);
  return true;
}

bool BookRange::LiesInDriveRoot(const std::string& driveRoot) const {
  if (bookPath.empty() || driveRoot.empty()) return false;
  return strcasecmp(core::ProgramUtilities::GetParentFolder(bookPath).c_str(), driveRoot.c_str()) == 0;
}

}  // namespace books
