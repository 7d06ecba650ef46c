/*
 * Copies the tags found by audiotools into the engine's own FileTags; a failed read returns false
 * and leaves the caller's tags untouched.
 */
#include "components/audiotools/AudioTags.h"
#include "components/murmex/MurmexInternal.h"

namespace murmex {

bool ReadFileTags(const std::string& path, FileTags& tags) {
  audiotools::AudioTags read;
  if (!audiotools::ReadAudioTags(path, read)) return false;
  tags.title = read.title;
  tags.artist = read.artist;
  tags.album = read.album;
  tags.year = read.year;
  tags.comments = read.comment;
  return true;
}

}  // namespace murmex
