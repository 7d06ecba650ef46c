#pragma once
// The navigation file the reader writes for a book (information lines, then
// one point line per navigation point, the end marker last) and its own
// index file. For an audio book a point's position is its byte position in
// the book's MP3 stream at the reader's fixed format, so the audio of any
// range of points is exactly the bytes between their positions; for a text
// book it is the point's byte position in the text the text request writes.
#include <cstdint>
#include <string>
#include <vector>

#include "Book.h"
#include "BookText.h"
#include "Timeline.h"

namespace reader {

struct PlannedPoint {
  int32_t id = 0;
  std::string label;
  uint64_t frame = 0;     // audio: first stream frame of the point
  uint32_t position = 0;  // bytes
};

struct NavigationPlan {
  bool audio = false;
  std::vector<PlannedPoint> points;  // reading order; the last is the end marker
};

// Places the book's points. `text` is needed for text books (no audio).
bool PlanNavigation(const Book& book, const Timeline& timeline, const BookText* text,
                    NavigationPlan& plan, std::string& error);

std::string FormatNavigation(const Book& book, const NavigationPlan& plan);
std::string FormatIndex(const Book& book, const Timeline& timeline, const NavigationPlan& plan);

// The stream frames [startFrame, endFrame) of the points from `fromId`
// through `throughId` (up to the point after it).
bool FindRange(const NavigationPlan& plan, int64_t fromId, int64_t throughId, uint64_t& startFrame,
               uint64_t& endFrame, std::string& error);

}  // namespace reader
