#pragma once
// What the reader knows about a DAISY book after reading its navigation
// centre (ncc.html) or its package and NCX: identity, navigation points in
// reading order, pages, title audio and the SMIL files that carry the timing.
#include <cstdint>
#include <string>
#include <vector>

namespace reader {

enum class BookFormat { Daisy202, Daisy3 };

// A piece of an audio file, in seconds; a negative end runs to the file's end.
struct AudioClip {
  std::string file;  // absolute path
  double begin = 0;
  double end = -1;
};

// A navigation point as the book lists it: its label and the SMIL element it
// starts at ("<absolute smil path>#<id>").
struct NavTarget {
  std::string label;
  std::string smilRef;
};

struct Book {
  BookFormat format = BookFormat::Daisy202;
  std::string entryFile;  // absolute path of ncc.html or the package file
  std::string folder;     // the folder every file of the book must lie in
  std::string identifier;
  std::string title;
  std::vector<std::string> smilFiles;  // reading order, absolute paths
  std::vector<NavTarget> points;       // reading order
  bool hasPages = false;
  long firstPage = 0;
  long lastPage = 0;
  std::string titleRef;                // SMIL element holding the title audio (DAISY 2.02)
  std::vector<AudioClip> titleAudio;   // title audio told directly (DAISY 3 NCX)
  std::vector<std::string> extraContentFiles;  // text documents the package lists (DAISY 3)
};

}  // namespace reader
