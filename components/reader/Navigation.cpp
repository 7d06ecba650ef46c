/*
 * Lays the navigation points of a loaded book along one output stream and writes the result as
 * text. PlanNavigation comes first: it turns each point's SMIL reference into an audio frame
 * number, or into a byte offset for a book without audio. Its plan is what both formatters print
 * and FindRange searches. Positions in it never decrease, and an end marker closes it, so each
 * point runs up to the start of the next entry.
 */
#include "Navigation.h"

#include <cinttypes>
#include <cstdio>

#include "AudioFormat.h"
#include "XmlText.h"

namespace reader {
namespace {

// Upper case without prefix or padding: 255 gives "FF". The buffer has room for the 16 digits of
// the largest value and the terminator.
std::string Hex(uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%" PRIX64, value);
  return buffer;
}

// Collapsing white space keeps a label on its one line of the output. The index counts from 0, so
// an unnamed first point becomes "Section 1".
std::string PointLabel(const std::string& label, size_t index) {
  std::string clean = CollapseSpace(label);
  return clean.empty() ? "Section " + std::to_string(index + 1) : clean;
}

}  // namespace

// `text` may be null only when the timeline has audio. On failure the plan may be incomplete.
bool PlanNavigation(const Book& book, const Timeline& timeline, const BookText* text,
                    NavigationPlan& plan, std::string& error) {
  plan = NavigationPlan();
  if (book.points.empty()) {
    error = "The book has no navigation points.";
    return false;
  }
  plan.audio = timeline.total > 0;
  // Past this test a book without audio has a text, which the code below relies on when it uses
  // `text` unchecked.
  if (!plan.audio && (!text || text->text.empty())) {
    error = "The book has neither audio nor text.";
    return false;
  }
  uint64_t previous = 0;
  for (size_t i = 0; i < book.points.size(); ++i) {
    PlannedPoint point;
    point.id = static_cast<int32_t>(i);
    point.label = PointLabel(book.points[i].label, i);
    uint64_t at = previous;  // a point the book places badly keeps its list place
    if (plan.audio) {
      uint64_t sample = 0;
      // Adding half a frame rounds to the nearest one. If a frame had 1000 samples and the delay
      // were 0, sample 2400 would give frame 2 and sample 2600 frame 3.
      if (i > 0 && timeline.AnchorStart(book.points[i].smilRef, sample))
        at = (sample + kStreamDelay + kSamplesPerFrame / 2) / kSamplesPerFrame;
    } else {
      // Two lookups lead from the SMIL element to its text element and from there to a byte
      // offset. If either fails, the point shares the place of the one before it.
      auto anchor = timeline.anchors.find(book.points[i].smilRef);
      if (anchor != timeline.anchors.end()) {
        auto offset = text->anchors.find(anchor->second.textRef);
        if (offset != text->anchors.end()) at = offset->second;
      }
    }
    if (i == 0) at = 0;  // the first point also carries whatever comes before it
    // Keeps the list in ascending order: places 10, 7, 12 become 10, 10, 12. FindRange and the
    // size check below depend on this.
    if (at < previous) at = previous;
    previous = at;
    point.frame = at;
    plan.points.push_back(std::move(point));
  }
  PlannedPoint end;
  end.id = static_cast<int32_t>(book.points.size());
  end.label = "End of book";
  // Rounds up so that a last, partly filled frame is counted: with 1000 samples a frame and no
  // delay, 2001 samples take 3 frames.
  end.frame = plan.audio ? (timeline.total + kStreamDelay + kSamplesPerFrame - 1) / kSamplesPerFrame
                         : text->text.size();
  if (end.frame < previous) end.frame = previous;
  plan.points.push_back(std::move(end));

  uint64_t unit = plan.audio ? kFrameBytes : 1;
  // Positions are stored in 32 bits. The end marker has the greatest one, so testing it covers the
  // whole list, and the cast below loses nothing.
  if (plan.points.back().frame * unit > UINT32_MAX) {
    error = "The book is too long for a navigation file (more than 4 GB).";
    return false;
  }
  for (PlannedPoint& point : plan.points) {
    if (point.frame > plan.points.back().frame) point.frame = plan.points.back().frame;
    point.position = static_cast<uint32_t>(point.frame * unit);
  }
  return true;
}

// Header lines come first, then one line per entry, end marker included: position and id in
// hexadecimal, then the label. Position 4096 with id 10 starts "1000 A".
std::string FormatNavigation(const Book& book, const NavigationPlan& plan) {
  std::string out;
  // The identifier as the book gives it (one line): ql makes the device name
  // from it by its one FAT-safe rule, so different books never share a name.
  std::string guid = CollapseSpace(book.identifier);
  if (!guid.empty()) out += "#guid " + guid + "\n";  // no line: the caller reports the missing identifier
  std::string title = CollapseSpace(book.title);
  if (!title.empty()) out += "#title " + title + "\n";
  out += plan.audio ? "#type audio\n" : "#type text\n";
  if (book.hasPages) out += "#pages " + std::to_string(book.firstPage) + " " + std::to_string(book.lastPage) + "\n";
  out += "#protected no\n";
  out += "#mp3.bitrate " + std::to_string(kBitrateKbps) + "\n";
  out += "#mp3.resamplerate " + std::to_string(kOutputRate) + "\n";
  out += "#mp3.mode " + std::to_string(kMonoModeCode) + "\n";
  for (const PlannedPoint& point : plan.points)
    out += Hex(point.position) + " " + Hex(static_cast<uint32_t>(point.id)) + " " + point.label + "\n";
  return out;
}

// Gives the same entries as FormatNavigation, but in decimal and with the frame number beside the
// byte position. Of the clips only their count is written.
std::string FormatIndex(const Book& book, const Timeline& timeline, const NavigationPlan& plan) {
  std::string out = "# Tomeline Reader index 1\n";
  out += "book " + book.entryFile + "\n";
  out += std::string("format ") + (book.format == BookFormat::Daisy202 ? "daisy202" : "daisy3") + "\n";
  out += "stream rate " + std::to_string(kOutputRate) + " kbps " + std::to_string(kBitrateKbps) +
         " frame-samples " + std::to_string(kSamplesPerFrame) + " frame-bytes " + std::to_string(kFrameBytes) +
         " delay " + std::to_string(kStreamDelay) + " total-samples " + std::to_string(timeline.total) + "\n";
  for (const PlannedPoint& point : plan.points)
    out += "point " + std::to_string(point.id) + " " + std::to_string(point.frame) + " " +
           std::to_string(point.position) + " " + point.label + "\n";
  out += "clips " + std::to_string(timeline.clips.size()) + "\n";
  return out;
}

// `throughId` is included in the range. With points at frames 0, 40 and 90 and the end at 120,
// from 1 through 2 gives 40 to 120.
bool FindRange(const NavigationPlan& plan, int64_t fromId, int64_t throughId, uint64_t& startFrame,
               uint64_t& endFrame, std::string& error) {
  // Signed arithmetic lets this go below zero for an empty plan, so that every id is refused.
  int64_t last = static_cast<int64_t>(plan.points.size()) - 2;  // the end marker is not a point of its own
  if (fromId < 0 || fromId > last) {
    error = "The book has no navigation point " + std::to_string(fromId) + ".";
    return false;
  }
  if (throughId < 0 || throughId > last) {
    error = "The book has no navigation point " + std::to_string(throughId) + ".";
    return false;
  }
  if (throughId < fromId) {
    error = "The through point comes before the start point.";
    return false;
  }
  startFrame = plan.points[static_cast<size_t>(fromId)].frame;
  // The entry after the last chosen point always exists, since the end marker follows the final
  // one.
  endFrame = plan.points[static_cast<size_t>(throughId) + 1].frame;
  // Happens when the chosen points share one frame with the entry after them, as points without a
  // place of their own do.
  if (endFrame <= startFrame) {
    error = "The chosen points hold no audio.";
    return false;
  }
  return true;
}

}  // namespace reader
