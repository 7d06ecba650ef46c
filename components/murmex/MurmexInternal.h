#pragma once
// Helpers of the engine that need no output: tags and the notice text.
#include <string>

namespace murmex {

struct FileTags {
  std::string title, artist, album, year, comments;
};

// Reads the tags of a file (ID3, APE, RIFF INFO, FLAC and Ogg comments) where
// they are kept, read-only; false when the file cannot be read or carries no
// tag block at all.
bool ReadFileTags(const std::string& path, FileTags& tags);

// What the engine is built on and how it plays; `driver` is the audio
// driver in use (null before the transport starts).
std::string NoticeText(const char* driver, bool silentOutput);

}  // namespace murmex
