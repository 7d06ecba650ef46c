#pragma once
// The choice of which navigation points of a talking book go to the card:
// the rules of the book range dialog without its window. The sender loads
// the reader's navigation file, checks the space, and either takes the whole
// book or lets the user choose a From point and a Through point whose audio
// fits; the window (ui::CBookRangeDlg) shows the lists this class fills.
//
// List indexes: From entry i is point i (the end marker is never a From
// point); Through entry k, for From entry f, is point f + k, and the entry
// "<end of book>" stands for the last point before the end marker.
#include <cstdint>
#include <string>
#include <vector>

#include "books/Navigation.h"

namespace core {
class Prompter;
}

namespace books {

inline constexpr uint32_t kBookSpaceReserve = 1048576;  // kept free on the card
inline constexpr const char* kEndOfBook = "<end of book>";

class BookRange {
 public:
  explicit BookRange(core::Prompter& prompter) : prompter_(prompter) {}

  // Inputs.
  std::string bookPath;        // the book's entry file (ncc.html or the .opf)
  std::string navigationPath;  // the reader's navigation file
  double speedFactor = 1.0;
  uint64_t freeSpace = 0;         // bytes free on the card
  uint32_t existingStart = 0;     // raw position where the copy on the device begins; 0: none
  uint32_t existingPosition = 0;  // scaled reading position in that copy; 0: none

  // Reads the navigation file; with `infoOnly` only the information lines.
  // False after a message when the file cannot be read or holds no point
  // (a text book needs none).
  bool LoadNavigation(bool infoOnly = false);
  // Whether at least one point fits; false after a message (none when there
  // are no points at all).
  bool CheckSpace();
  bool WholeBookFits() const;
  // The results for the whole book, as OK gives them; nothing is shown.
  void SelectWholeBook();

  // The lists of the dialog.
  std::vector<std::string> FromLabels() const;
  // The From entry to select first: the point that holds the reading
  // position of the copy on the device, else the first; -1 without entries.
  int InitialFrom() const;
  struct ThroughList {
    std::vector<std::string> labels;  // the last may be kEndOfBook
    int selected = -1;                // the last entry; -1 when empty
  };
  ThroughList ThroughFor(int fromEntry) const;
  // The points f and t of a selection; false when there is no range.
  bool ReadSelection(int fromEntry, int throughEntry, size_t& f, size_t& t) const;
  // "12.5 MB selected", with ", about 45 minutes of listening" when the
  // reader named the recording's bit rate, or "(Selection will not fit on card.)".
  std::string StatusText(int fromEntry, int throughEntry) const;
  // OK: sets the results, or shows "Error getting ranges." and leaves them.
  // Either way the dialog closes; true when a range was taken.
  bool Accept(int fromEntry, int throughEntry);
  // Whether a medium leaving the drive whose root is `driveRoot` ("X:\")
  // takes the book with it: the book's folder is that root.
  bool LiesInDriveRoot(const std::string& driveRoot) const;

  // Loaded data.
  const BookInfo& Info() const { return info_; }
  const std::vector<NavPoint>& Points() const { return points_; }
  uint64_t AvailableSpace() const { return freeSpace > kBookSpaceReserve ? freeSpace - kBookSpaceReserve : 0; }

  // Results: -1 and empty until a range is taken.
  int32_t fromId = -1;
  int32_t throughId = -1;
  std::string fromLabel;
  std::string throughLabel;
  uint32_t fromRaw = 0;
  uint32_t throughRaw = 0;
  uint32_t totalRaw = 0;

 private:
  void SetResults(size_t f, size_t t);
  // The scaled bytes from point a to point b; 0 when b does not lie after a.
  uint64_t Span(size_t a, size_t b) const;
  size_t FromCount() const { return points_.empty() ? 0 : points_.size() - 1; }
  void Say(const std::string& text);

  core::Prompter& prompter_;
  BookInfo info_;
  std::vector<NavPoint> points_;
};

}  // namespace books
