// Tags of audio files, read where they are kept: small tagged files of each
// kind, files of gigabytes (sparse, so they take no disk), and the promise
// that reading a title never opens the user's file for writing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "EngineTestAudio.h"
#include "components/audiotools/AudioTags.h"
#include "support/TempDir.h"

using audiotools::AudioTags;
using testing_support::TempDir;

namespace {

// Spreads the low 28 bits over four bytes of seven bits, highest first, leaving each top bit clear
// so that no size byte can be 0xFF and pass for a frame sync. 300 becomes 00 00 02 2C, since 2 *
// 128 + 44 = 300. Bits above the 28th are dropped.
std::string SynchSafe(uint32_t n) {
  return {static_cast<char>((n >> 21) & 0x7F), static_cast<char>((n >> 14) & 0x7F),
          static_cast<char>((n >> 7) & 0x7F), static_cast<char>(n & 0x7F)};
}

// An ID3v2.4 tag with UTF-8 title and artist frames.
std::string Id3v2(const std::string& title, const std::string& artist = "") {
  std::string frames;
  for (const auto& [id, text] : {std::pair<std::string, std::string>{"TIT2", title}, {"TPE1", artist}}) {
    if (text.empty()) continue;
    // The frame size counts the encoding byte (3, UTF-8) and the text, but not the ten-byte frame
    // header: "Mine" gives size 5 and a frame of 15 bytes. The explicit length 3 keeps the two
    // zero flag bytes, at which a plain literal would end.
    frames += id + SynchSafe(static_cast<uint32_t>(text.size() + 1)) + std::string("\0\0\x03", 3) + text;
  }
  // The tag size leaves out this ten-byte header. With both texts empty it is 0 and the tag is the
  // header alone.
  return "ID3" + std::string("\x04\x00\x00", 3) + SynchSafe(static_cast<uint32_t>(frames.size())) + frames;
}

// Appends `size` zeros and then cuts, so short text is filled and long text truncated to exactly
// `size` bytes. The cut counts bytes, not characters.
std::string Padded(const std::string& text, size_t size) { return (text + std::string(size, '\0')).substr(0, size); }

// The 128-byte ID3v1 tag at the end of a file.
std::string Id3v1(const std::string& title, const std::string& year = "") {
  // The widths must add up to 128 (3 + 30 + 30 + 30 + 4 + 30 + 1), because the tag is found by its
  // distance from the end of the file.
  return "TAG" + Padded(title, 30) + Padded("", 30) + Padded("", 30) + Padded(year, 4) + Padded("", 30) + "\xFF";
}

// A few frames of silence that MPEG players accept.
std::string SilentFrames() {
  std::string frames;
  // Each frame is 417 bytes, a four-byte header and 413 zeros. The length 4 keeps the header's
  // last byte, which is zero.
  for (int i = 0; i < 4; ++i) frames += std::string("\xFF\xFB\x90\x00", 4) + std::string(413, '\0');
  return frames;
}

std::string LittleEndian(uint32_t n) {
  // Lowest byte first, as RIFF stores its numbers: 8000 (0x1F40) becomes 40 1F 00 00.
  return {static_cast<char>(n), static_cast<char>(n >> 8), static_cast<char>(n >> 16), static_cast<char>(n >> 24)};
}

std::string Chunk(const std::string& id, const std::string& data) {
  // Data of odd length gets a zero byte after it that the size field does not count. "Spoken
  // Notes" with its closing zero is 13 bytes: the field says 13, yet the chunk takes 8 + 14 = 22.
  return id + LittleEndian(static_cast<uint32_t>(data.size())) + data + (data.size() % 2 ? std::string(1, '\0') : "");
}

// A short 8 kHz mono WAV with a LIST/INFO title after its data.
std::string WavWithInfoTitle(const std::string& title) {
  // PCM, one channel, 8000 samples a second, two bytes a sample, hence 16000 bytes a second; then
  // the block size 2 and 16 bits.
  std::string fmt = std::string("\x01\x00\x01\x00", 4) + LittleEndian(8000) + LittleEndian(16000) +
                    std::string("\x02\x00\x10\x00", 4);
  // 1600 bytes of samples last a tenth of a second.
  std::string body = "WAVE" + Chunk("fmt ", fmt) + Chunk("data", std::string(1600, '\0')) +
                     Chunk("LIST", "INFO" + Chunk("INAM", title + std::string(1, '\0')));
  // The outer size counts from "WAVE" on, without the eight bytes of "RIFF" and the size itself.
  return "RIFF" + LittleEndian(static_cast<uint32_t>(body.size())) + body;
}

std::string Write(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir / name;
  // The temporary stream is flushed and closed at the end of this statement, so callers can read
  // the file at once, and a watch added later does not see this write.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(AudioTagsTest, TagsAreReadFromEachKindOfFile) {
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
    bool found;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"ID3v2 at the start", "a.mp3", Id3v2("Le Café: Part 1", "A. Writer") + SilentFrames(), true,
       "Le Café: Part 1"},
      {"ID3v1 at the end", "b.mp3", SilentFrames() + Id3v1("Morning Song", "2004"), true, "Morning Song"},
      {"ID3v2 before ID3v1", "c.mp3", Id3v2("Long title") + SilentFrames() + Id3v1("Short"), true, "Long title"},
      {"empty ID3v2 title, ID3v1 has one", "d.mp2", Id3v2("", "Someone") + SilentFrames() + Id3v1("From v1"),
       true, "From v1"},
      {"RIFF INFO title", "e.wav", WavWithInfoTitle("Spoken Notes"), true, "Spoken Notes"},
      {"no tag at all", "f.mp3", SilentFrames(), false, ""},
      {"empty file", "g.mp3", "", false, ""},
      {"declared ID3v2 larger than the file", "h.mp3", "ID3\x04\x00\x00\x7F\x7F\x7F\x7F" + SilentFrames(), false,
       ""},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Fresh for each case, so a title from the file before cannot satisfy or spoil the next check.
    AudioTags tags;
    EXPECT_EQ(audiotools::ReadAudioTags(Write(dir, c.name, c.bytes), tags), c.found) << c.what;
    EXPECT_EQ(tags.title, c.title) << c.what;
  }
  // Reads two of the files again, which works because each case has its own file name and the
  // directory outlives the loop.
  AudioTags tags;
  ASSERT_TRUE(audiotools::ReadAudioTags(dir / "a.mp3", tags));
  EXPECT_EQ(tags.artist, "A. Writer");
  ASSERT_TRUE(audiotools::ReadAudioTags(dir / "b.mp3", tags));
  EXPECT_EQ(tags.year, "2004");
}

TEST(AudioTagsTest, CommentsOfFlacAndOggFilesAreRead) {
  TempDir dir;
  for (const std::string name : {"comment.flac", "comment.ogg"}) {
    const std::string path = dir / name;
    // Needs sox with FLAC and Ogg support; it synthesizes 0.3 seconds of a sine tone. The title
    // holds the file name, so the two files carry different titles.
    ASSERT_TRUE(engine_tests::Run(
        {"sox", "-n", "-r", "8000", "-c", "1", "--comment", "Title=Caf\u00e9 " + name, path, "synth", "0.3", "sine", "440"}));
    AudioTags tags;
    EXPECT_TRUE(audiotools::ReadAudioTags(path, tags)) << name;
    EXPECT_EQ(tags.title, "Caf\u00e9 " + name);
  }
}

// Files of 4 GiB that were scanned through whole before: a title at either
// end is found, and a file without one gives up at once.
TEST(AudioTagsTest, FilesOfGigabytesAreReadOnlyAtTheirEnds) {
  // 4294967296, one more than 32 bits can hold, so an offset cut to 32 bits would miss the end of
  // the file.
  constexpr off_t kSize = 4ll << 30;
  struct Case {
    const char* what;
    std::string head;  // written at the start
    bool frameSyncHead;  // the first 8 MiB look like MPEG frame syncs (0xFF)
    std::string tail;  // written at the very end
    bool found;
    std::string title;
  };
  const std::vector<Case> cases = {
      {"zeros, no tag", "", false, "", false, ""},
      {"frame syncs, no tag", "", true, "", false, ""},
      {"frame syncs, ID3v1 at the end", "", true, Id3v1("Four Gigabytes"), true, "Four Gigabytes"},
      {"ID3v2 at the start", Id3v2("Big Start"), false, "", true, "Big Start"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    const std::string path = dir / "huge.mp3";
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // Sets the length without writing; the hole reads as zeros.
    ASSERT_EQ(ftruncate(fd, kSize), 0);
    if (c.frameSyncHead) {
      const std::string ff(1 << 20, '\xFF');
      // These writes advance the descriptor's offset, while the pwrite calls below give their own
      // and do not depend on it.
      for (int i = 0; i < 8; ++i) ASSERT_EQ(write(fd, ff.data(), ff.size()), static_cast<ssize_t>(ff.size()));
    }
    if (!c.head.empty()) {
      ASSERT_EQ(pwrite(fd, c.head.data(), c.head.size(), 0), static_cast<ssize_t>(c.head.size()));
    }
    if (!c.tail.empty()) {
      // Places the tail so that its last byte is the file's last: a 128-byte tag starts at
      // 4294967168.
      ASSERT_EQ(pwrite(fd, c.tail.data(), c.tail.size(), kSize - static_cast<off_t>(c.tail.size())),
                static_cast<ssize_t>(c.tail.size()));
    }
    close(fd);
    AudioTags tags;
    EXPECT_EQ(audiotools::ReadAudioTags(path, tags), c.found) << c.what;
    EXPECT_EQ(tags.title, c.title) << c.what;
  }
}

TEST(AudioTagsTest, ReadingATitleNeverOpensTheFileForWriting) {
  TempDir dir;
  const std::string path = Write(dir, "mine.mp3", Id3v2("Mine") + SilentFrames() + Id3v1("Mine"));
  // Non-blocking, so that if no event arrives the read below fails and the test reports it instead
  // of hanging.
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // Must come after the file is written and before it is read: added earlier, the watch would also
  // report the closing of the test's own write.
  ASSERT_GE(inotify_add_watch(watch, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);
  AudioTags tags;
  ASSERT_TRUE(audiotools::ReadAudioTags(path, tags));
  EXPECT_EQ(tags.title, "Mine");
  // A descriptor opened for writing reports IN_CLOSE_WRITE when it closes,
  // written to or not.
  alignas(inotify_event) char events[4096];
  const ssize_t n = read(watch, events, sizeof events);
  ASSERT_GT(n, 0);
  uint32_t seen = 0;
  // Records vary in length, each a fixed header plus `len` bytes of name, so the step is computed
  // from each record.
  for (char* at = events; at < events + n;) {
    auto* e = reinterpret_cast<inotify_event*>(at);
    seen |= e->mask;
    at += sizeof(inotify_event) + e->len;
  }
  close(watch);
  // Shows that the watch saw the reader close the file; without this, the missing write event
  // below would prove nothing.
  EXPECT_TRUE(seen & IN_CLOSE_NOWRITE);
  EXPECT_FALSE(seen & IN_CLOSE_WRITE);
}

TEST(AudioTagsTest, SpecialFilesAreRefusedWithoutWaiting) {
  TempDir dir;
  const std::string fifo = dir / "pipe.mp3";
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a reader that waited would hang the test.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  AudioTags tags;
  EXPECT_FALSE(audiotools::ReadAudioTags(fifo, tags));
  EXPECT_FALSE(audiotools::ReadAudioTags(dir.Path(), tags));
  EXPECT_FALSE(audiotools::ReadAudioTags(dir / "missing.mp3", tags));
}

}  // namespace
