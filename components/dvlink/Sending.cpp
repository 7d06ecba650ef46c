// Sending one PC file to the card: choose the conversion by the file's kind,
// make sure the card can take it, write it atomically with its attributes.
#include <cerrno>
#include <ctime>
#include <algorithm>
#include <fcntl.h>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "AudioConversion.h"
#include "CardWriter.h"
#include "DocumentConversion.h"
#include "Library.h"
#include "TextConversion.h"

namespace dvlink {
namespace {

// Text is read in pieces of this size; the progress moves with each.
constexpr size_t kTextPiece = 1 << 20;

// The bytes at `offset`, as many as fit the buffer; 0 at the end, -1 on failure.
ssize_t ReadPiece(int fd, std::vector<char>& buffer, uint64_t offset) {
  while (true) {
    ssize_t n = pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    return n;
  }
}

// Writes the device's form of a text file piece by piece, so memory stays
// flat however large the file is: the encoding is found from the first piece
// (it is read again with the rest), then each piece is converted and written.
Status WriteConvertedText(const std::string& path, uint64_t size, const TextOptions& textOptions, CardWriter& out) {
  int fd = -1;
  struct stat opened {};
  if (Status s = OpenRegularSource(path, fd, opened); !s.ok()) return s;
  // A small file gets a small buffer: a batch of thousands of notes must not
  // clear a megabyte for each.
  std::vector<char> piece(static_cast<size_t>(std::min<uint64_t>(kTextPiece, size + 1)));
  out.SetStatusText("Converting");
  Status s = out.Progress(DV_PHASE_CONVERT, 0, size);
  EncodingDetector detector;
  uint64_t offset = 0;
  // A read that does not fill the buffer reached the end: a file that fits
  // in it whole is read once, not once for each pass.
  bool wholeInPiece = false;
  while (s.ok() && !detector.Decided()) {
    ssize_t n = ReadPiece(fd, piece, offset);
    if (n < 0) s = SystemFail(errno, "Reading " + path);
    if (n <= 0) break;
    detector.Feed(piece.data(), static_cast<size_t>(n));
    offset += static_cast<uint64_t>(n);
    s = out.Progress(DV_PHASE_CONVERT, offset, size);
    if (offset == static_cast<uint64_t>(n) && static_cast<size_t>(n) < piece.size()) {
      wholeInPiece = true;
      break;
    }
  }
  const uint64_t wholeSize = wholeInPiece ? offset : 0;
  out.SetStatusText("");
  TextDecoder decoder(detector.Finish());
  DeviceTextJoiner joiner(textOptions);
  // The output's size is known only at its end: progress counts the source.
  out.LeaveProgressToCaller();
  if (s.ok()) s = out.Progress(DV_PHASE_WRITE, 0, size);
  std::string decoded, converted;
  offset = 0;
  while (s.ok()) {
    ssize_t n = wholeInPiece ? static_cast<ssize_t>(offset == 0 ? wholeSize : 0) : ReadPiece(fd, piece, offset);
    if (n < 0) {
      s = SystemFail(errno, "Reading " + path);
      break;
    }
    // A file read whole ends with its only piece: one write for a small file.
    const bool last = n == 0 || wholeInPiece;
    if (n > 0) decoder.Feed(piece.data(), static_cast<size_t>(n), decoded);
    if (last) decoder.Finish(decoded);
    joiner.Feed(decoded.data(), decoded.size(), converted);
    if (last) joiner.Finish(converted);
    s = out.Write(converted.data(), converted.size());
    decoded.clear();
    converted.clear();
    if (n > 0) {
      offset += static_cast<uint64_t>(n);
      if (s.ok()) s = out.Progress(DV_PHASE_WRITE, offset, size > offset ? size : offset);
    }
    if (last) break;
  }
  close(fd);
  return s;
}

}  // namespace

Status Library::Send(const SendRequest& r) {
  const DvSendOptions& options = *r.options;
  if (options.size != DV_SEND_OPTIONS_SIZE || options.key != DV_SEND_OPTIONS_KEY)
    return Fail(DV_ERR_BAD_PARAMETER, "The send options do not match this library.");
  // Right after the question whether the target exists, the card and the
  // target are as that question found them.
  ResolvedPath target;
  const bool resolved = TakeRecentResolution(r.devicePath, target);
  Status s = resolved ? Status::Ok() : RequireCard(true);
  if (!s.ok()) return s;

  struct stat source {};
  if (stat(r.pcPath.c_str(), &source) != 0) return Fail(DV_ERR_LIBRARY, "The file '" + r.pcPath + "' was not found.");
  if (S_ISDIR(source.st_mode)) return NotAFile(r.pcPath);
  // A FIFO or a device would block the caller in open(): regular files only.
  if (!S_ISREG(source.st_mode)) return Fail(DV_ERR_NOT_A_FILE, "'" + r.pcPath + "' is not a regular file.");
  const FileKind kind = r.note ? FileKind::Braille : KindOfFile(r.pcPath);  // notes are kept byte for byte
  if (kind == FileKind::Unsupported)
    return CannotBeSent(r.pcPath);
  const uint64_t sourceSize = static_cast<uint64_t>(source.st_size);

  if (!resolved) {
    s = Resolve(r.devicePath, target);
    if (!s.ok()) return s;
  }
  if (target.realNames.empty() || (target.exists && target.isFolder)) return NotAFile(r.devicePath);
  if (!target.exists && !IsValidNewName(target.Name()))
    return Fail(DV_ERR_BAD_PARAMETER, "'" + target.Name() + "' is not a valid file name.");
  const std::string key = target.Key();
  uint64_t oldSize = 0;
  if (target.exists) {
    if (attributes_.Get(key).flags & DV_FLAG_LOCKED)
      return Fail(DV_ERR_LIBRARY, "The file '" + DeviceText(target.realNames) + "' is locked.");
    struct stat old {};
    if (lstat(target.native.c_str(), &old) == 0) oldSize = static_cast<uint64_t>(old.st_size);
  }

  // The range of a protected audio book; other files go whole.
  uint64_t start = 0, length = UINT64_MAX;
  if (kind == FileKind::ProtectedAudio && r.ranged) {
    if (r.start < 0 || r.length < -1 || static_cast<uint64_t>(r.start) > sourceSize)
      return Fail(DV_ERR_BAD_PARAMETER, "The range does not lie in the file.");
    start = static_cast<uint64_t>(r.start);
    if (r.length != -1) length = static_cast<uint64_t>(r.length);
  }
  const uint64_t rangeBytes = length == UINT64_MAX || start + length > sourceSize ? sourceSize - start : length;

  // A document is read through its filter before the card is touched, so
  // a file the filter cannot read leaves nothing behind.
  std::string documentText;
  if (kind == FileKind::Document) {
    s = FilterDocument(r.pcPath, sourceSize, documentText);
    if (!s.ok()) return s;
  }
  // A converted text's size is known only once it is written; its source's
  // size (a document's text) stands in for the check before.
  const uint64_t expected = kind == FileKind::Document ? documentText.size() : rangeBytes;
  TextOptions textOptions;
  if (kind == FileKind::Text || kind == FileKind::Document) {
    textOptions.lineOriented = options.lineOriented != 0;
    if (options.sectionsOff == 0 && options.dataFolder) textOptions.markers = SectionMarkers(options.dataFolder);
  }
  // What is not a copy of its source is verified against a hash of what was written.
  const bool converted = kind == FileKind::Text || kind == FileKind::Document || (kind == FileKind::Audio && RetimesAudio(r.pcPath, target.Name(), options));

  // The new file and the one it replaces are both on the card until the
  // rename. When only the replaced file's room makes it fit, that file goes
  // first: the user asked for it to be replaced.
  WriteContext context;
  context.callback = callback_;
  context.options = r.options;
  context.cardRoot = usingOutputFolder_ ? std::string() : device_.root;
  context.cardLink = device_.link;
  context.budget = FreeBytes();
  if (expected > context.budget) {
    if (!target.exists || expected > context.budget + oldSize) return CardFull();
    if (unlink(target.native.c_str()) != 0) return SystemFail(errno, "Replacing " + DeviceText(target.realNames));
    AdjustUsage(-static_cast<int64_t>(oldSize));
    context.budget += oldSize;
    oldSize = 0;
  }

  CardWriter writer(context);
  if (converted) writer.HashWrites();
  s = writer.Open(target.parent, target.Name());
  if (s.ok()) {
    switch (kind) {
      case FileKind::Text:
        s = WriteConvertedText(r.pcPath, sourceSize, textOptions, writer);
        break;
      case FileKind::Document:
        s = WriteDocumentText(documentText, textOptions, writer);
        break;
      case FileKind::Audio:
        s = ConvertAudio(r.pcPath, target.Name(), options, writer);
        break;
      default:
        s = CopyFileRange(r.pcPath, start, length, writer);
        break;
    }
  }
  if (s.ok()) {
    StoredAttributes a;
    a.flags = r.note ? DV_FLAG_NOTE : 0;
    a.created = static_cast<uint32_t>(time(nullptr));
    if (r.title) a.title = r.title;
    if (kind == FileKind::ProtectedAudio) {
      a.extended[0] = static_cast<uint32_t>(start);       // offset 24: where the copy begins
      a.extended[2] = static_cast<uint32_t>(sourceSize);  // offset 32: the whole source
    } else if (options.audioBook) {
      a.extended[0] = options.audioStart;
      a.extended[2] = options.audioTotal;
    }
    s = writer.Commit([&] {
      // A PC output folder keeps no device attributes.
      if (usingOutputFolder_) return Status::Ok();
      return attributes_.Put(key, a, false) ? Status::Ok() : SystemFail(errno ? errno : EIO, "Writing the attributes");
    });
  }
  if (writer.CardRemoved()) ForgetDevice();
  if (!s.ok()) return s;
  if (!target.exists) index_.Added(target.parent, target.Name());
  AdjustUsage(static_cast<int64_t>(writer.Written()) - static_cast<int64_t>(oldSize));
  BatchFile sent;
  sent.pcPath = r.pcPath;
  sent.cardPath = writer.FinalPath();
  sent.source = {source.st_dev, source.st_ino, source.st_size, source.st_mtim};
  sent.converted = converted;
  if (converted) sent.digest = writer.WrittenDigest();
  sent.start = start;
  sent.length = writer.Written();
  batch_.Add(std::move(sent));
  return Status::Ok();
}

}  // namespace dvlink
