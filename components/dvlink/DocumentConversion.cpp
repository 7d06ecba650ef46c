#include "DocumentConversion.h"

#include <algorithm>
#include <dlfcn.h>
#include <memory>
#include <new>

#include "device/FilterPlugin.h"

namespace dvlink {
namespace {

// The text of one document is held whole; a larger one is refused rather
// than cut (a user would not notice a book's lost end on the device).
constexpr uint64_t kMaxDocumentText = 256ull << 20;
constexpr uint64_t kSmallestBuffer = 64 * 1024;
// A document full of pictures is large but has little text: the first
// buffer stays modest, the plug-in's count asks for more when needed.
constexpr uint64_t kLargestFirstBuffer = 4 << 20;
constexpr size_t kWritePiece = 1 << 20;

std::string LibraryFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) || !info.dli_fname) return ".";
  std::string path = info.dli_fname;
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The filter's own word on why it refused the file, where it gives one.
Status Unreadable(const std::string& pcPath, int32_t reason) {
  return Fail(DV_ERR_LIBRARY, "The file '" + pcPath + "' " + FilterReasonText(reason) + ".");
}

std::string LowerExtension(const std::string& pcPath) {
  const std::string name = pcPath.substr(pcPath.find_last_of('/') + 1);
  const size_t dot = name.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext;
}

}  // namespace

Status FilterDocument(const std::string& pcPath, uint64_t sourceSize, std::string& text) {
  text.clear();
  // Each kind of document has its filter; the word-processor one reads
  // what no other claims, as it always has.
  const char* found = DocumentFilterFor(LowerExtension(pcPath).c_str());
  const std::string name = found ? found : FILTER_WORD_NAME;
  void* plugin = dlopen((LibraryFolder() + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!plugin) return Fail(DV_ERR_LIBRARY, "The document filter " + name + " is missing.");
  auto filter = reinterpret_cast<FilterFileFunction>(dlsym(plugin, FILTER_ENTRY_NAME));
  Status s = filter ? Status::Ok() : Fail(DV_ERR_LIBRARY, "The document filter " + name + " is damaged.");
  // Twice the source is plenty for most documents; the plug-in tells the
  // whole text's length, so a second call with that much room is the last.
  uint64_t size = std::clamp<uint64_t>(sourceSize * 2, kSmallestBuffer, kLargestFirstBuffer);
  for (int attempt = 0; s.ok() && attempt < 2; ++attempt) {
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
    if (!buffer) {
      s = Fail(DV_ERR_LIBRARY, "Not enough memory to convert '" + pcPath + "'.");
      break;
    }
    uint32_t count = 0;
    int32_t reason = FILTER_REASON_NONE;
    buffer[0] = '\0';
    if (filter(pcPath.c_str(), buffer.get(), static_cast<uint32_t>(size), &count, &reason, nullptr, 0, 0) == 0) {
      s = Unreadable(pcPath, reason);
      break;
    }
    if (count < size) {
      text.assign(buffer.get(), std::find(buffer.get(), buffer.get() + count, '\0'));
      break;
    }
    if (count >= kMaxDocumentText || attempt == 1) {
      s = Fail(DV_ERR_LIBRARY, "The text of '" + pcPath + "' is too large to send.");
      break;
    }
    size = static_cast<uint64_t>(count) + 1;
  }
  dlclose(plugin);
  return s;
}

Status WriteDocumentText(const std::string& text, const TextOptions& options, CardWriter& out) {
  DeviceTextJoiner joiner(options);
  out.LeaveProgressToCaller();
  const uint64_t total = text.size();
  Status s = out.Progress(DV_PHASE_WRITE, 0, total);
  std::string converted;
  for (size_t at = 0; s.ok() && at < text.size(); at += kWritePiece) {
    const size_t n = std::min(kWritePiece, text.size() - at);
    joiner.Feed(text.data() + at, n, converted);
    s = out.Write(converted.data(), converted.size());
    converted.clear();
    if (s.ok()) s = out.Progress(DV_PHASE_WRITE, at + n, total);
  }
  if (s.ok()) {
    // A filter's text ends without a line break; the device's last line has one.
    if (!text.empty() && text.back() != '\n') joiner.Feed("\n", 1, converted);
    joiner.Finish(converted);
    s = out.Write(converted.data(), converted.size());
  }
  return s;
}

}  // namespace dvlink
