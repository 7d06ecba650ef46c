#pragma once
// The reader's work on a book, as tlr does it for its navigation, text and
// title requests (the audio is not rendered), with the promises of its
// output checked: the navigation file has one point line per point in
// reading order, and the text keeps to its line limit.
#include <cstdint>
#include <string>

#include "BookLoader.h"
#include "BookText.h"
#include "FuzzSupport.h"
#include "Navigation.h"
#include "Timeline.h"

namespace fuzz {

// A short recording that the books' clips may name ("audio.wav"): 0.25 s of
// silence, 8 kHz mono 16-bit.
inline void WriteBookAudio(const std::string& folder) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const uint32_t rate = 8000, dataBytes = 4000;
  std::string wav = "RIFF" + u32(36 + dataBytes) + "WAVEfmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                    u32(rate * 2) + u16(2) + u16(16) + "data" + u32(dataBytes) + std::string(dataBytes, '\0');
  WriteFile(folder + "/audio.wav", wav);
}

inline void CheckPlan(const reader::Book& book, const reader::NavigationPlan& plan) {
  if (plan.points.size() != book.points.size() + 1) Fail("the plan has one point per book point and the end");
  for (size_t i = 1; i < plan.points.size(); ++i) {
    if (plan.points[i].position < plan.points[i - 1].position) Fail("navigation positions go backwards");
  }
  const std::string nav = reader::FormatNavigation(book, plan);
  if (nav.empty() || nav.back() != '\n') Fail("the navigation file ends with a line end");
  size_t pointLines = 0, start = 0;
  while (start < nav.size()) {
    size_t end = nav.find('\n', start);
    if (nav[start] != '#') ++pointLines;
    start = end + 1;
  }
  if (pointLines != plan.points.size()) Fail("the navigation file has one line per point");
}

inline void CheckText(const reader::BookText& text, size_t maxLines) {
  size_t lineEnds = 0;
  for (char c : text.text) lineEnds += c == '\n';
  if (lineEnds != text.lines) Fail("the text has as many lines as it counts");
  if (maxLines && text.lines > maxLines) Fail("the text keeps to its line limit");
}

// Loads the book at `entry` and runs the requests on it.
inline void ReadWholeBook(const std::string& entry, size_t textLines) {
  reader::Book book;
  std::string error;
  if (!reader::LoadBook(entry, book, error)) return;
  reader::Timeline timeline;
  if (!reader::BuildTimeline(book, timeline, error)) return;

  reader::BookText text;
  if (reader::ExtractText(book, timeline, textLines, text, error)) CheckText(text, textLines);
  reader::BookText whole;
  const bool haveText = reader::ExtractText(book, timeline, 0, whole, error);
  if (haveText) CheckText(whole, 0);
  reader::NavigationPlan plan;
  if (reader::PlanNavigation(book, timeline, haveText ? &whole : nullptr, plan, error)) {
    CheckPlan(book, plan);
    reader::FormatIndex(book, timeline, plan);
    uint64_t first = 0, last = 0;
    if (plan.audio && reader::FindRange(plan, 0, static_cast<int64_t>(book.points.size()) - 1, first, last, error) &&
        last <= first)
      Fail("a found range holds at least one frame");
  }
  // The title request: the clips of the title's SMIL element.
  if (auto anchor = timeline.anchors.find(book.titleRef); anchor != timeline.anchors.end()) {
    if (anchor->second.firstClip > anchor->second.endClip || anchor->second.endClip > timeline.clips.size())
      Fail("the title's clips lie within the timeline");
  }
}

// One input as a whole book: split into the named files of a folder of its
// own (made once, with the test books' audio), then read from `entry`. Every
// file is written each time, so the set of existing files stays the same and
// the reader's lookup of names stays true between inputs.
template <size_t N>
int FuzzBook(const uint8_t* data, size_t size, const char* folderName, const char* const (&files)[N],
             const char* entry) {
  static const std::string folder = [folderName] {
    std::string f = WorkFolder() + "/" + folderName;
    WriteBookAudio(f);
    return f;
  }();
  std::vector<std::string> parts = SplitFiles(data, size, N);
  for (size_t i = 0; i < N; ++i) WriteFile(folder + "/" + files[i], parts[i]);
  ReadWholeBook(folder + "/" + entry, 3);
  return 0;
}

}  // namespace fuzz
