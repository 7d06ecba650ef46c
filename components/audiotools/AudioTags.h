#pragma once
// Reads the tags of an audio file (title, artist, album, year, comment)
// from where tags are kept and nowhere else, so that a file of gigabytes
// is read in milliseconds:
//  - an ID3v2 tag at the very start, read up to its declared size;
//  - an APE tag and an ID3v1 tag at the very end;
//  - in a RIFF file (.wav), the "id3 " chunk and the LIST/INFO chunk among
//    its first chunks;
//  - FLAC and Ogg files: their comment blocks within the first megabytes.
// The file is opened read-only and without waiting (a FIFO or a device is
// refused): reading a title never changes or blocks on a user's file.
#include <string>

namespace audiotools {

struct AudioTags {
  std::string title, artist, album, year, comment;
};

// False when the file cannot be opened or is not a regular file, or carries
// no tag at all; each text is UTF-8, empty when the tag lacks it. Where a
// file has several tags, ID3v2 comes first, then APE, then ID3v1.
bool ReadAudioTags(const std::string& path, AudioTags& tags);

}  // namespace audiotools
