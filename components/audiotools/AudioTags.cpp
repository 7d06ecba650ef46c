#include "components/audiotools/AudioTags.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <taglib/apetag.h>
#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/tag.h>
#include <taglib/tfile.h>
#include <taglib/tfilestream.h>
#include <taglib/tiostream.h>

#include <memory>
#include <vector>

namespace audiotools {
namespace {

// ID3v2 tags are at most 256 MiB by their format; real ones with pictures
// stay far below this. A larger declared size is not read into memory.
constexpr uint64_t kMaxId3v2Bytes = 64ull << 20;
constexpr uint64_t kMaxApeBytes = 16ull << 20;
constexpr uint64_t kMaxInfoBytes = 1ull << 20;
// A RIFF file keeps its few chunks at the top level; more than this is not a
// recording but a trap, and its chunks are not walked further.
constexpr int kMaxRiffChunks = 256;
// FLAC and Ogg keep their comments right after the stream header.
constexpr long kCommentWindow = 4l << 20;

// TagLib's tag readers take a File; this one only lends them a stream.
class TagSource : public TagLib::File {
 public:
  explicit TagSource(TagLib::IOStream* stream) : TagLib::File(stream) {}
  TagLib::Tag* tag() const override { return nullptr; }
  TagLib::AudioProperties* audioProperties() const override { return nullptr; }
  bool save() override { return false; }

  TagLib::ByteVector ReadAt(long offset, unsigned long size) {
    seek(offset);
    return readBlock(size);
  }
};

// The first `limit` bytes of a stream, read-only: FLAC and Ogg readers look
// no further, whatever the file holds after its comments.
class PrefixStream : public TagLib::IOStream {
 public:
  PrefixStream(TagLib::IOStream& inner, long limit) : inner_(inner) {
    limit_ = std::min(inner_.length(), limit);
  }
  TagLib::FileName name() const override { return inner_.name(); }
  TagLib::ByteVector readBlock(unsigned long length) override {
    const long at = inner_.tell();
    if (at >= limit_) return {};
    return inner_.readBlock(std::min<unsigned long>(length, static_cast<unsigned long>(limit_ - at)));
  }
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long, unsigned long) override {}
  void removeBlock(unsigned long, unsigned long) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return inner_.isOpen(); }
  void seek(long offset, Position p) override {
    long base = p == Beginning ? 0 : p == Current ? inner_.tell() : limit_;
    inner_.seek(std::max(0l, std::min(base + offset, limit_)), Beginning);
  }
  void clear() override { inner_.clear(); }
  long tell() const override { return inner_.tell(); }
  long length() override { return limit_; }
  void truncate(long) override {}

 private:
  TagLib::IOStream& inner_;
  long limit_ = 0;
};

uint32_t LittleEndian32(const TagLib::ByteVector& v, unsigned offset) {
  return v.toUInt(offset, false);
}

// The size of a complete ID3v2 tag at the start of `head`, 0 when none.
uint64_t Id3v2Size(const TagLib::ByteVector& head) {
  if (head.size() < 10 || !head.startsWith("ID3")) return 0;
  const auto byte = [&](unsigned i) { return static_cast<unsigned char>(head[i]); };
  if (byte(3) == 0xFF || byte(4) == 0xFF) return 0;
  uint64_t size = 0;
  for (unsigned i = 6; i < 10; ++i) {
    if (byte(i) & 0x80) return 0;  // not synch-safe: not a tag
    size = size << 7 | byte(i);
  }
  const bool footer = (byte(5) & 0x10) != 0;
  return size == 0 ? 0 : 10 + size + (footer ? 10 : 0);
}

class TagSet {
 public:
  void Add(std::unique_ptr<TagLib::Tag> tag) {
    if (tag) owned_.push_back(std::move(tag));
  }
  void AddBorrowed(TagLib::Tag* tag) {
    if (tag) borrowed_.push_back(tag);
  }
  bool Empty() const { return owned_.empty() && borrowed_.empty(); }

  // Each text from the first tag that has it.
  void Fill(AudioTags& out) const {
    std::vector<TagLib::Tag*> all;
    for (const auto& t : owned_) all.push_back(t.get());
    all.insert(all.end(), borrowed_.begin(), borrowed_.end());
    const auto first = [&](auto read) {
      for (TagLib::Tag* t : all) {
        std::string text = read(t);
        if (!text.empty()) return text;
      }
      return std::string();
    };
    out.title = first([](TagLib::Tag* t) { return t->title().to8Bit(true); });
    out.artist = first([](TagLib::Tag* t) { return t->artist().to8Bit(true); });
    out.album = first([](TagLib::Tag* t) { return t->album().to8Bit(true); });
    out.year = first([](TagLib::Tag* t) { return t->year() ? std::to_string(t->year()) : std::string(); });
    out.comment = first([](TagLib::Tag* t) { return t->comment().to8Bit(true); });
  }

 private:
  std::vector<std::unique_ptr<TagLib::Tag>> owned_;
  std::vector<TagLib::Tag*> borrowed_;
};

// ID3v2 at the start; APE and ID3v1 at the end.
void ReadEdgeTags(TagSource& file, long size, TagSet& tags) {
  const uint64_t id3v2 = Id3v2Size(file.ReadAt(0, 10));
  if (id3v2 != 0 && id3v2 <= static_cast<uint64_t>(size) && id3v2 <= kMaxId3v2Bytes)
    tags.Add(std::make_unique<TagLib::ID3v2::Tag>(&file, 0));
  long end = size;
  std::unique_ptr<TagLib::Tag> id3v1;
  if (size >= 128 && file.ReadAt(size - 128, 3) == "TAG") {
    id3v1 = std::make_unique<TagLib::ID3v1::Tag>(&file, size - 128);
    end = size - 128;
  }
  if (end >= 32) {
    const TagLib::ByteVector footer = file.ReadAt(end - 32, 32);
    if (footer.size() == 32 && footer.startsWith("APETAGEX")) {
      const uint32_t tagSize = LittleEndian32(footer, 12);
      if (tagSize > 32 && tagSize <= static_cast<uint64_t>(end) && tagSize <= kMaxApeBytes)
        tags.Add(std::make_unique<TagLib::APE::Tag>(&file, end - 32));
    }
  }
  tags.Add(std::move(id3v1));
}

// The "id3 " and LIST/INFO chunks of a RIFF file.
void ReadRiffTags(TagSource& file, long size, TagSet& tags) {
  long at = 12;
  std::unique_ptr<TagLib::Tag> info;
  for (int chunk = 0; chunk < kMaxRiffChunks && at + 8 <= size; ++chunk) {
    const TagLib::ByteVector header = file.ReadAt(at, 8);
    if (header.size() < 8) break;
    const TagLib::ByteVector id = header.mid(0, 4);
    const uint64_t chunkSize = LittleEndian32(header, 4);
    const long data = at + 8;
    if (id == "id3 " || id == "ID3 ") {
      const uint64_t id3v2 = Id3v2Size(file.ReadAt(data, 10));
      if (id3v2 != 0 && id3v2 <= chunkSize && id3v2 <= kMaxId3v2Bytes)
        tags.Add(std::make_unique<TagLib::ID3v2::Tag>(&file, data));
    } else if (id == "LIST" && !info && chunkSize > 4 && chunkSize <= kMaxInfoBytes) {
      const TagLib::ByteVector list = file.ReadAt(data, static_cast<unsigned long>(chunkSize));
      if (list.startsWith("INFO")) info = std::make_unique<TagLib::RIFF::Info::Tag>(list);  // it skips "INFO" itself
    }
    at = data + static_cast<long>(chunkSize + (chunkSize & 1));
  }
  tags.Add(std::move(info));
}

bool ReadTagsFromDescriptor(int fd, AudioTags& out) {
  // The stream owns the descriptor from here on and closes it.
  TagLib::FileStream stream(fd, true);
  if (!stream.isOpen()) {
    close(fd);
    return false;
  }
  TagSource file(&stream);
  const long size = file.length();
  const TagLib::ByteVector magic = file.ReadAt(0, 12);
  TagSet tags;
  std::unique_ptr<PrefixStream> prefix;
  std::unique_ptr<TagLib::FileRef> comments;
  if (magic.startsWith("RIFF") && magic.mid(8, 4) == "WAVE") {
    ReadRiffTags(file, size, tags);
  } else if (magic.startsWith("fLaC") || magic.startsWith("OggS")) {
    prefix = std::make_unique<PrefixStream>(stream, kCommentWindow);
    comments = std::make_unique<TagLib::FileRef>(prefix.get(), false);
    if (!comments->isNull()) tags.AddBorrowed(comments->tag());
  } else {
    ReadEdgeTags(file, size, tags);
  }
  if (tags.Empty()) return false;
  tags.Fill(out);
  return true;
}

}  // namespace

bool ReadAudioTags(const std::string& path, AudioTags& tags) {
  tags = AudioTags{};
  // Read-only and non-blocking: a FIFO named like a recording must not hang
  // the caller, and nothing here may ever write to the user's file.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  try {
    return ReadTagsFromDescriptor(fd, tags);
  } catch (...) {
    tags = AudioTags{};
    return false;
  }
}

}  // namespace audiotools
