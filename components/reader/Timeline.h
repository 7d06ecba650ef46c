#pragma once
// The book's audio as one sequence: every audio clip of the SMIL files in
// reading order, each with its start and length in output samples, and the
// SMIL elements (anchors) that navigation points and text refer to.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Book.h"

namespace reader {

struct TimedClip {
  AudioClip clip;
  uint64_t start = 0;   // output samples from the start of the book
  uint64_t length = 0;  // output samples
};

struct Anchor {
  size_t firstClip = 0;  // first clip at or after the element
  size_t endClip = 0;    // one past the element's own clips
  std::string textRef;   // the text the element shows ("<absolute path>#<id>"), may be empty
};

struct Timeline {
  std::vector<TimedClip> clips;
  uint64_t total = 0;
  std::unordered_map<std::string, Anchor> anchors;      // "<absolute smil path>#<id>"
  std::unordered_map<std::string, size_t> fileStart;    // smil path -> first clip
  std::vector<std::string> textFiles;                   // text documents in first-reference order

  // Start sample of an anchor; the start of its SMIL file when the id is
  // unknown; false when the SMIL file is not part of the book.
  bool AnchorStart(const std::string& smilRef, uint64_t& sample) const;
};

// Reads a SMIL clock value ("npt=12.5s", "0:01:02.500", "1:02.5", "12.5s",
// "500ms", "1.5min", "2h", "12.5").
bool ParseClockValue(const std::string& text, double& seconds);

// Reads the book's SMIL files. Fails, with a message, on a missing or
// malformed SMIL file, a missing audio file or an unreadable clip end.
bool BuildTimeline(const Book& book, Timeline& timeline, std::string& error);

// Timed clips for a list of clips (the title audio); fails on missing files.
bool TimeClips(const std::vector<AudioClip>& clips, std::vector<TimedClip>& timed, std::string& error);

}  // namespace reader
