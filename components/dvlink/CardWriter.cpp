#include "CardWriter.h"

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DevicePath.h"
#include "card/Faults.h"

namespace dvlink {
namespace {

std::string TempNameFor() {
  static std::mt19937 random(std::random_device{}());
  static const int pid = static_cast<int>(getpid());  // the library never forks
  char buf[64];
  snprintf(buf, sizeof buf, "%s%d-%08x", kTempPrefix, pid, static_cast<unsigned>(random()));
  return buf;
}

// The fault that damages a copy after it was written, as a failing medium
// would: one bit in the middle of the file.
void FlipOneBit(const std::string& path, uint64_t offset) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  char byte = 0;
  if (pread(fd, &byte, 1, static_cast<off_t>(offset)) == 1) {
    byte = static_cast<char>(byte ^ 0x10);
    if (pwrite(fd, &byte, 1, static_cast<off_t>(offset)) != 1) {
      // nothing to undo: the fault simply did not happen
    }
  }
  close(fd);
}

// A file of this size or more is handed to the disk while it is written, in
// steps of this size: small enough that the disk always has work, large
// enough that the calls cost nothing. Small files are left to the batch's
// flush, which writes them together.
constexpr uint64_t kWritebackStep = 4 << 20;

}  // namespace

CardWriter::~CardWriter() { Discard(); }

void CardWriter::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  // A removed card keeps what was on it; the library sweeps stale temporary
  // files the next time the card is attached.
  if (!committed_ && !removed_ && !tempPath_.empty()) unlink(tempPath_.c_str());
  tempPath_.clear();
}

Status CardWriter::Open(const std::string& folder, const std::string& name) {
  folder_ = folder;
  finalPath_ = folder + "/" + name;
  // Injected faults are a test tool of simulated cards (those attached by a
  // link): a faults.ini on a real volume must never stall or fail a send.
  if (!context_.cardRoot.empty() && !context_.cardLink.empty()) {
    Faults faults = ReadFaults(context_.cardRoot);
    slowMs_ = faults.slowWriteMs;
    Faults left = faults;
    if (faults.failNextWrite) {
      failWith_ = faults.failNextWrite;
      left.failNextWrite = 0;
    }
    if (faults.removeAfterBytes) {
      removeArmed_ = true;
      removeAfter_ = *faults.removeAfterBytes;
      left.removeAfterBytes.reset();
    }
    if (faults.flipBitAfterWrite) {
      flipBit_ = true;
      left.flipBitAfterWrite = false;
    }
    if (failWith_ || removeArmed_ || flipBit_) WriteFaults(context_.cardRoot, left);
  }
  if (failWith_) {
    if (failWith_ == DV_SUBCODE_DISK_FULL) return CardFull();
    Status s;
    s.code = DV_ERR_SYSTEM;
    s.subCode = static_cast<int>(failWith_);
    s.text = "Writing " + name + ": the card reported a write fault.";
    return s;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    tempPath_ = folder + "/" + TempNameFor();
    fd_ = open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd_ >= 0) return Status::Ok();
    if (errno != EEXIST) break;
  }
  int err = errno;
  tempPath_.clear();
  return SystemFail(err, "Writing " + name);
}

Status CardWriter::Reserve(uint64_t total) {
  total_ = total;
  if (total > context_.budget) return CardFull();
  return Status::Ok();
}

Status CardWriter::Progress(int phase, uint64_t done, uint64_t total) {
  lastPhase_ = phase, lastDone_ = done, lastTotal_ = total;
  if (!context_.callback) return Status::Ok();
  while (total > static_cast<uint64_t>(INT32_MAX)) {
    total >>= 1;
    done >>= 1;
  }
  if (done > total) done = total;
  int32_t answer = context_.callback(phase, 0, static_cast<int32_t>(done), static_cast<int32_t>(total), 0);
  return answer != 0 ? Fail(DV_ERR_CANCELLED) : Status::Ok();
}

void CardWriter::SetStatusText(const std::string& text) {
  if (!context_.options) return;
  char* status = context_.options->status;
  const size_t room = sizeof context_.options->status - 1;
  size_t n = text.size() < room ? text.size() : room;
  std::memcpy(status, text.data(), n);
  std::memset(status + n, 0, sizeof context_.options->status - n);
}

Status CardWriter::RemoveCard() {
  removed_ = true;
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!context_.cardLink.empty()) unlink(context_.cardLink.c_str());
  return Fail(DV_ERR_NOT_CONNECTED, "The Quillet was disconnected while a file was written.");
}

Status CardWriter::WritePiece(const char* data, size_t size) {
  if (removeArmed_ && written_ + size >= removeAfter_) {
    size_t part = static_cast<size_t>(removeAfter_ - written_);
    if (part > 0 && write(fd_, data, part) > 0) written_ += part;
    return RemoveCard();
  }
  if (written_ + size > context_.budget) return CardFull();
  size_t done = 0;
  while (done < size) {
    ssize_t n = write(fd_, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return SystemFail(errno, "Writing " + finalPath_.substr(finalPath_.find_last_of('/') + 1));
    done += static_cast<size_t>(n);
  }
  if (hash_) hash_->Add(data, size);
  written_ += size;
  StartWriteback(kWritebackStep);
  if (slowMs_) std::this_thread::sleep_for(std::chrono::milliseconds(slowMs_));
  if (!pieceProgress_) return Progress(lastPhase_, lastDone_, lastTotal_);
  return Progress(DV_PHASE_WRITE, written_, total_ > written_ ? total_ : written_);
}

void CardWriter::StartWriteback(uint64_t atLeast) {
  if (fd_ < 0 || written_ - handedToDisk_ < atLeast) return;
  // Only a hint to the disk: when it fails, the batch's flush still writes
  // and confirms everything.
  (void)sync_file_range(fd_, static_cast<off64_t>(handedToDisk_), static_cast<off64_t>(written_ - handedToDisk_),
                        SYNC_FILE_RANGE_WRITE);
  handedToDisk_ = written_;
}

Status CardWriter::Write(const char* data, size_t size) {
  if (fd_ < 0) return Fail(DV_ERR_LIBRARY, "The file on the card is not open.");
  while (size > 0) {
    size_t piece = size < kPieceSize ? size : kPieceSize;
    Status s = WritePiece(data, piece);
    if (!s.ok()) return s;
    data += piece;
    size -= piece;
  }
  return Status::Ok();
}

bool CardWriter::CopyInKernel(int source, uint64_t offset, uint64_t length, uint64_t& copied, Status& status) {
  copied = 0;
  status = Status::Ok();
  if (fd_ < 0 || hash_ || removeArmed_ || slowMs_ != 0) return false;
  // Piece by piece as a written copy goes, so Cancel is seen as soon.
  constexpr uint64_t kCopyPiece = kPieceSize;
  while (copied < length) {
    const uint64_t piece = std::min(kCopyPiece, length - copied);
    if (written_ + piece > context_.budget) {
      status = CardFull();
      return true;
    }
    loff_t from = static_cast<loff_t>(offset + copied);
    ssize_t n = copy_file_range(source, &from, fd_, nullptr, static_cast<size_t>(piece), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Not every pair of file systems can; nothing was lost by trying.
      if (copied == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) return false;
      status = SystemFail(errno, "Writing " + finalPath_.substr(finalPath_.find_last_of('/') + 1));
      return true;
    }
    if (n == 0) break;  // the source became shorter while it was read
    copied += static_cast<uint64_t>(n);
    written_ += static_cast<uint64_t>(n);
    StartWriteback(kWritebackStep);
    status = Progress(DV_PHASE_WRITE, written_, total_ > written_ ? total_ : written_);
    if (!status.ok()) return true;
  }
  return true;
}

Status CardWriter::Commit(const std::function<Status()>& beforeRename) {
  if (fd_ < 0) return Fail(DV_ERR_LIBRARY, "The file on the card is not open.");
  if (removeArmed_ && written_ >= removeAfter_) return RemoveCard();
  // The tail of a large file goes too; a small file waits for the flush.
  if (written_ >= kWritebackStep) StartWriteback(1);
  if (close(fd_) != 0) {
    fd_ = -1;
    return SystemFail(errno, "Closing the file");
  }
  fd_ = -1;
  Status s = Progress(DV_PHASE_WRITE, written_, written_);
  if (s.ok() && beforeRename) s = beforeRename();
  if (!s.ok()) return s;
  if (rename(tempPath_.c_str(), finalPath_.c_str()) != 0) return SystemFail(errno, "Naming the file");
  committed_ = true;
  tempPath_.clear();
  if (flipBit_) FlipOneBit(finalPath_, written_ / 2);
  return Status::Ok();
}

Status OpenRegularSource(const std::string& source, int& fd, struct stat& facts) {
  fd = open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return SystemFail(errno, "Reading " + source);
  if (fstat(fd, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    close(fd);
    fd = -1;
    return Fail(DV_ERR_NOT_A_FILE, "'" + source + "' is not a regular file.");
  }
  return Status::Ok();
}

Status CopyFileRange(const std::string& source, uint64_t start, uint64_t length, CardWriter& out) {
  int fd = -1;
  struct stat st {};
  if (Status opened = OpenRegularSource(source, fd, st); !opened.ok()) return opened;
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  if (start > size) {
    close(fd);
    return Fail(DV_ERR_BAD_PARAMETER, "The range starts after the end of the file.");
  }
  uint64_t left = length == UINT64_MAX || start + length > size ? size - start : length;
  Status s = out.Reserve(left);
  if (s.ok()) s = out.Progress(DV_PHASE_WRITE, 0, left);
  uint64_t copied = 0;
  Status copy;
  if (s.ok() && out.CopyInKernel(fd, start, left, copied, copy)) {
    close(fd);
    return copy;
  }
  std::vector<char> buffer(CardWriter::kPieceSize);
  uint64_t offset = start;
  while (s.ok() && left > 0) {
    size_t want = left < buffer.size() ? static_cast<size_t>(left) : buffer.size();
    ssize_t n = pread(fd, buffer.data(), want, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      s = SystemFail(errno, "Reading " + source);
      break;
    }
    if (n == 0) break;  // the source became shorter while it was read
    s = out.Write(buffer.data(), static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
    left -= static_cast<uint64_t>(n);
  }
  close(fd);
  return s;
}

}  // namespace dvlink
