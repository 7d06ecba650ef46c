/*
 * Checks that files written to the card can be read back as they were meant to be stored.
 * FlushFileSystem has to run before VerifyCopy, because only pages already written out can be
 * dropped from the cache and read again from the medium. VerifyCopy first compares the source's
 * SourceIdentity with the recorded one, then either hashes the copy and compares digests
 * (converted files) or compares the copy byte by byte with its range of the source. The answer is
 * a text, empty for a match, with separate flags for a cancel and a bad copy.
 */
#include "BatchConfirmation.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace dvlink {
namespace {

constexpr size_t kReadPiece = 1 << 20;

std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Reads up to `size` bytes at `offset`; the count read, or -1.
ssize_t ReadFull(int fd, char* data, size_t size, off_t offset) {
  // pread may return less than asked, so the loop goes on until the buffer is full; a count below
  // `size` means the file ended there.
  size_t done = 0;
  while (done < size) {
    ssize_t n = pread(fd, data + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(done);
}

// Opens the copy so that reading it reaches the medium: the file system has
// been flushed, so its cached pages are clean and can be dropped.
int OpenFromMedium(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd >= 0) posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  return fd;
}

}  // namespace

ContentHash::ContentHash() {
  if (sodium_init() < 0) {
    // The hash functions work without it; it only picks faster code.
  }
  crypto_generichash_init(&state_, nullptr, 0, Digest().size());
}

void ContentHash::Add(const char* data, size_t size) {
  crypto_generichash_update(&state_, reinterpret_cast<const unsigned char*>(data), size);
}

// Ends the hash, so it is called once, after the last Add. The length asked for here must equal
// the one given to init; both come from Digest.
Digest ContentHash::Finish() {
  Digest d{};
  crypto_generichash_final(&state_, d.data(), d.size());
  return d;
}

bool SourceIdentity::Read(const std::string& path, SourceIdentity& out) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  out.device = st.st_dev;
  out.inode = st.st_ino;
  out.size = st.st_size;
  out.modified = st.st_mtim;
  return true;
}

Status FlushFileSystem(const std::string& root) {
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemFail(errno, "Flushing the Quillet");
  int rc = syncfs(fd);
  // close may overwrite errno, so the error of syncfs is kept first.
  int err = errno;
  close(fd);
  if (rc != 0) return SystemFail(err, "Flushing the Quillet");
  return Status::Ok();
}

std::string VerifyCopy(const BatchFile& file, const std::function<bool(uint64_t)>& progress, bool& cancelled,
                       bool& copyBad) {
  cancelled = false;
  copyBad = false;
  const std::string name = "'" + NameOf(file.pcPath) + "'";
  const std::string stopped = "The check of " + name + " was cancelled.";
  SourceIdentity now;
  if (!SourceIdentity::Read(file.pcPath, now) || !(now == file.source))
    return name + " changed on the PC after it was sent.";
  int copy = OpenFromMedium(file.cardPath);
  if (copy < 0) return "The copy of " + name + " is missing on the Quillet.";
  // The extra byte keeps the buffer from being empty: a length of 0 gives 1 byte, so stray data in
  // a converted copy that should be empty is still read and hashed.
  const size_t bufferSize = static_cast<size_t>(std::min<uint64_t>(kReadPiece, file.length + 1));
  std::vector<char> card(bufferSize);
  std::string why;
  if (file.converted) {
    ContentHash hash;
    // The source holds other bytes than a converted copy, so the copy is hashed up to its end; one
    // that is too long or too short shows as a different digest.
    off_t offset = 0;
    while (true) {
      ssize_t n = ReadFull(copy, card.data(), card.size(), offset);
      if (n < 0) {
        why = "The copy of " + name + " cannot be read back from the Quillet.";
        copyBad = true;
        break;
      }
      if (n == 0) break;
      hash.Add(card.data(), static_cast<size_t>(n));
      offset += n;
      if (!progress(static_cast<uint64_t>(offset))) {
        cancelled = true;
        why = stopped;
        break;
      }
    }
    if (why.empty() && hash.Finish() != file.digest) {
      why = "The copy of " + name + " on the Quillet is damaged.";
      copyBad = true;
    }
  } else {
    int source = open(file.pcPath.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (source < 0) {
      why = name + " cannot be read on the PC.";
    } else if (fstat(copy, &st) != 0 || static_cast<uint64_t>(st.st_size) != file.length) {
      why = "The copy of " + name + " on the Quillet has the wrong size.";
      copyBad = true;
    } else {
      std::vector<char> pc(bufferSize);
      uint64_t done = 0;
      while (done < file.length) {
        size_t want = static_cast<size_t>(std::min<uint64_t>(bufferSize, file.length - done));
        ssize_t a = ReadFull(copy, card.data(), want, static_cast<off_t>(done));
        // The copy starts at 0 but its source range at `start`: with start 1000, the second full
        // piece is read at 1048576 from the copy and at 1049576 from the source.
        ssize_t b = ReadFull(source, pc.data(), want, static_cast<off_t>(file.start + done));
        if (a != static_cast<ssize_t>(want)) {
          why = "The copy of " + name + " cannot be read back from the Quillet.";
          copyBad = true;
          break;
        }
        // A short read of the source leaves `copyBad` false, since the copy is not at fault.
        if (b != static_cast<ssize_t>(want)) {
          why = name + " cannot be read on the PC.";
          break;
        }
        if (std::memcmp(card.data(), pc.data(), want) != 0) {
          why = "The copy of " + name + " on the Quillet is damaged.";
          copyBad = true;
          break;
        }
        done += want;
        if (!progress(done)) {
          cancelled = true;
          why = stopped;
          break;
        }
      }
    }
    if (source >= 0) close(source);
  }
  close(copy);
  return why;
}

}  // namespace dvlink
