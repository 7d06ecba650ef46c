// Sending one PC file to the card: choose the conversion by the file's kind,
// make sure the card can take it, write it atomically with its attributes.
#include <cerrno>
#include <ctime>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "AudioConversion.h"
#include "CardWriter.h"
#include "Library.h"
#include "TextConversion.h"

namespace dvlink {
namespace {

constexpr uint64_t kLargestText = 256ull * 1024 * 1024;

Status ReadWhole(const std::string& path, uint64_t size, std::string& text) {
  if (size > kLargestText) return Fail(DV_ERR_LIBRARY, "The text file '" + path + "' is too large for the Quillet.");
  std::ifstream in(path, std::ios::binary);
  if (!in) return SystemFail(errno ? errno : EACCES, "Reading " + path);
  text.assign(std::istreambuf_iterator<char>(in), {});
  if (in.bad()) return SystemFail(EIO, "Reading " + path);
  return Status::Ok();
}

}  // namespace

Status Library::Send(const SendRequest& r) {
  const DvSendOptions& options = *r.options;
  if (options.size != DV_SEND_OPTIONS_SIZE || options.key != DV_SEND_OPTIONS_KEY)
    return Fail(DV_ERR_BAD_PARAMETER, "The send options do not match this library.");
  Status s = RequireCard(true);
  if (!s.ok()) return s;

  struct stat source {};
  if (stat(r.pcPath.c_str(), &source) != 0) return Fail(DV_ERR_LIBRARY, "The file '" + r.pcPath + "' was not found.");
  if (S_ISDIR(source.st_mode)) return Fail(DV_ERR_NOT_A_FILE);
  // A FIFO or a device would block the caller in open(): regular files only.
  if (!S_ISREG(source.st_mode)) return Fail(DV_ERR_NOT_A_FILE, "'" + r.pcPath + "' is not a regular file.");
  const FileKind kind = r.note ? FileKind::Braille : KindOfFile(r.pcPath);  // notes are kept byte for byte
  if (kind == FileKind::Unsupported)
    return Fail(DV_ERR_LIBRARY, "The file '" + r.pcPath + "' cannot be sent to the Quillet.");
  const uint64_t sourceSize = static_cast<uint64_t>(source.st_size);

  ResolvedPath target;
  s = Resolve(r.devicePath, target);
  if (!s.ok()) return s;
  if (target.realNames.empty() || (target.exists && target.isFolder)) return Fail(DV_ERR_NOT_A_FILE);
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

  std::string text;
  uint64_t expected = rangeBytes;
  if (kind == FileKind::Text) {
    s = ReadWhole(r.pcPath, sourceSize, text);
    if (!s.ok()) return s;
    TextOptions textOptions;
    textOptions.lineOriented = options.lineOriented != 0;
    if (options.sectionsOff == 0 && options.dataFolder) textOptions.markers = ReadSectionMarkers(options.dataFolder);
    text = PrepareText(text, textOptions);
    expected = text.size();
  }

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
  s = writer.Open(target.parent, target.Name());
  if (s.ok()) {
    switch (kind) {
      case FileKind::Text:
        writer.SetStatusText("Converting");
        s = writer.Progress(DV_PHASE_CONVERT, 0, 1);
        if (s.ok()) s = writer.Reserve(text.size());
        writer.SetStatusText("");
        if (s.ok()) s = writer.Progress(DV_PHASE_WRITE, 0, text.size());
        if (s.ok()) s = writer.Write(text.data(), text.size());
        break;
      case FileKind::Audio:
        s = ConvertAudio(r.pcPath, options, writer);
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
      return attributes_.Put(key, a) ? Status::Ok() : SystemFail(errno ? errno : EIO, "Writing the attributes");
    });
  }
  if (writer.CardRemoved()) ForgetDevice();
  if (!s.ok()) return s;
  AdjustUsage(static_cast<int64_t>(writer.Written()) - static_cast<int64_t>(oldSize));
  return Status::Ok();
}

}  // namespace dvlink
