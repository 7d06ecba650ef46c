#include <taglib/fileref.h>
#include <taglib/tag.h>

#include "components/murmex/MurmexInternal.h"

namespace murmex {

bool ReadFileTags(const std::string& path, FileTags& tags) {
  // TagLib reports a file it cannot open as a null reference, not by throwing.
  TagLib::FileRef file(path.c_str(), false);
  if (file.isNull() || !file.tag()) return false;
  const TagLib::Tag* tag = file.tag();
  tags.title = tag->title().to8Bit(true);
  tags.artist = tag->artist().to8Bit(true);
  tags.album = tag->album().to8Bit(true);
  tags.year = tag->year() ? std::to_string(tag->year()) : std::string();
  tags.comments = tag->comment().to8Bit(true);
  return true;
}

}  // namespace murmex
