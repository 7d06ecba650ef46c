#pragma once
// The files a batch wrote to the card, kept until the caller confirms the
// batch: then the card's file system is flushed once and, when asked, every
// copy is read back from the medium and compared with what was meant to be
// stored. A copied file is compared with its source; a converted one with the
// hash of the converted bytes taken while they were written. Either way the
// source must be unchanged since it was sent, since a caller deletes only
// confirmed sources.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <sodium.h>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Status.h"

namespace dvlink {

using Digest = std::array<unsigned char, 32>;

// A BLAKE2b hash over bytes given piece by piece.
class ContentHash {
 public:
  ContentHash();
  void Add(const char* data, size_t size);
  Digest Finish();

 private:
  crypto_generichash_state state_;
};

// What the source file was when it was read: a later change keeps it.
struct SourceIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  static bool Read(const std::string& path, SourceIdentity& out);
  bool operator==(const SourceIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

struct BatchFile {
  std::string pcPath;    // as the caller gave it
  std::string cardPath;  // the copy's native path
  SourceIdentity source;
  bool converted = false;
  Digest digest{};       // converted: the bytes written
  uint64_t start = 0;    // copied: the range of the source
  uint64_t length = 0;   // bytes written to the card
};

class BatchRecord {
 public:
  void Add(BatchFile file) { files_.push_back(std::move(file)); }
  // The card left while the batch was being written: nothing can be confirmed.
  void MarkCardLost() { cardLost_ = cardLost_ || !files_.empty(); }
  bool CardLost() const { return cardLost_; }
  const std::vector<BatchFile>& Files() const { return files_; }
  void Clear() {
    files_.clear();
    cardLost_ = false;
  }

 private:
  std::vector<BatchFile> files_;
  bool cardLost_ = false;
};

// One flush of the file system that holds `root` (syncfs).
Status FlushFileSystem(const std::string& root);

// Reads the copy back from the medium and compares it; an empty text when it
// matches, else why not, in words for the user. `progress` hears the bytes
// of the copy read so far, at least for every MiB; when it answers false
// the check stops and `cancelled` is set. `copyBad` is set when the copy
// itself is at fault (damaged, of the wrong size, unreadable), not the source.
std::string VerifyCopy(const BatchFile& file, const std::function<bool(uint64_t)>& progress, bool& cancelled,
                       bool& copyBad);

}  // namespace dvlink
