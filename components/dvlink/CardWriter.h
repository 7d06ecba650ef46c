#pragma once
// Writes one file onto the card atomically: the data goes to a temporary name
// in the target folder and gets its real name only when it is whole. Until
// Commit succeeds the real name is never touched; a writer that is destroyed
// without a commit removes its temporary file. Nothing is flushed here: the
// batch is flushed once when it is confirmed (BatchConfirmation.h). It also
// reports progress (a non-zero answer cancels), keeps to the space the card
// has left, hashes what it writes when asked, and plays the faults injected
// into a card. A large file is handed to the disk while it is written (the
// writeback is started, not waited for), so the batch's one flush finds
// little left to do and the disk works while the next files are prepared.
#include <cstdint>
#include <sys/stat.h>
#include <functional>
#include <optional>
#include <string>

#include "BatchConfirmation.h"
#include "Status.h"

namespace dvlink {

struct WriteContext {
  DvProgressCallback callback = nullptr;
  DvSendOptions* options = nullptr;  // receives a status text; may be null
  std::string cardRoot;              // the card written to; empty: none
  // The link of a simulated card, removed by the removal fault. Faults
  // injected into a card apply only with it: never on a real volume.
  std::string cardLink;
  uint64_t budget = UINT64_MAX;      // bytes the card can still take
};

class CardWriter {
 public:
  static constexpr size_t kPieceSize = 128 * 1024;

  explicit CardWriter(WriteContext context) : context_(std::move(context)) {}
  ~CardWriter();
  CardWriter(const CardWriter&) = delete;
  CardWriter& operator=(const CardWriter&) = delete;

  // Creates the temporary file in `folder` for the file `name`.
  Status Open(const std::string& folder, const std::string& name);
  // The number of bytes that will be written, for progress; error 1/112 when
  // the card cannot take them.
  Status Reserve(uint64_t total);
  Status Write(const char* data, size_t size);
  // Copies `length` bytes of an open source from `offset` in the kernel, as
  // `cp` does, when nothing needs to see the bytes (no hash, no fault that
  // counts them). `copied` tells how many went; false when this writer or
  // the file systems cannot copy so, and the caller writes the bytes itself.
  bool CopyInKernel(int source, uint64_t offset, uint64_t length, uint64_t& copied, Status& status);
  // Reports the last progress, runs `beforeRename` (which may fail the
  // commit) and gives the file its real name.
  Status Commit(const std::function<Status()>& beforeRename = {});

  // Hashes every byte written from now on (for data that is not a copy of
  // its source, so that it can be verified later).
  void HashWrites() { hash_.emplace(); }
  Digest WrittenDigest() { return hash_ ? hash_->Finish() : Digest{}; }
  // The caller reports the progress itself (a conversion whose output size
  // is not known), so the pieces written do not move the bar; each piece
  // still repeats the caller's last report, so Cancel is seen at the next
  // 128 KiB however large the caller's writes are.
  void LeaveProgressToCaller() { pieceProgress_ = false; }

  // Calls the progress callback; error 15 when it answers non-zero.
  Status Progress(int phase, uint64_t done, uint64_t total);
  void SetStatusText(const std::string& text);

  uint64_t Written() const { return written_; }
  bool CardRemoved() const { return removed_; }
  const std::string& TempPath() const { return tempPath_; }
  const std::string& FinalPath() const { return finalPath_; }

 private:
  Status WritePiece(const char* data, size_t size);
  // Starts the writeback of what was written since the last start, once it
  // is `atLeast` bytes; it never waits for the disk to finish.
  void StartWriteback(uint64_t atLeast);
  Status RemoveCard();
  void Discard();

  WriteContext context_;
  int fd_ = -1;
  std::string folder_;
  std::string tempPath_;
  std::string finalPath_;
  uint64_t total_ = 0;
  uint64_t written_ = 0;
  uint64_t handedToDisk_ = 0;  // the start of what the writeback has not been asked for
  uint32_t failWith_ = 0;
  bool removeArmed_ = false;
  uint64_t removeAfter_ = 0;
  uint32_t slowMs_ = 0;
  bool removed_ = false;
  bool committed_ = false;
  bool flipBit_ = false;
  bool pieceProgress_ = true;
  int lastPhase_ = DV_PHASE_WRITE;  // the last progress reported, repeated by pieces
  uint64_t lastDone_ = 0, lastTotal_ = 0;
  std::optional<ContentHash> hash_;
};

// Opens a PC source for reading without ever waiting in open(): a source
// that is not a regular file (a FIFO or a device swapped in since it was
// looked at) is refused. `fd` and `facts` are set on success.
Status OpenRegularSource(const std::string& source, int& fd, struct stat& facts);

// Copies `length` bytes of `source` from `start` (UINT64_MAX: to its end)
// into the writer, piece by piece.
Status CopyFileRange(const std::string& source, uint64_t start, uint64_t length, CardWriter& out);

}  // namespace dvlink
