/*
 * Turns a file on the PC into text by way of a filter plug-in: the path's extension picks the
 * plug-in, which is loaded for one call, fills a buffer sized from the file and is let go when the
 * call returns. ReadFilteredText and ReadPageNumbers share this path but ask the plug-in for
 * different entry points. The naming and size helpers keep no state. BackTranslate stands apart
 * from the plug-ins and works through the translator it is given.
 */
#include "send/TextPreparation.h"

#include <dlfcn.h>
#include <algorithm>
#include <memory>
#include <new>
#include <sys/stat.h>

#include "device/FilterPlugin.h"
#include "device/QbxEngine.h"
#include "send/SpeechText.h"

namespace send {
namespace {

// The device finds a document's page offset from its first 40 pages.
constexpr uint32_t kPrintedPagesRead = 40;

// Gives the extension with its dot, from the last part of the path only, so a dot in a folder name
// does not count: "/a.b/README" gives "" and "/a/Book.DOCX" gives ".docx". Only ASCII letters are
// lowered, whatever the locale.
std::string LowerExtension(const std::string& pcPath) {
  std::string name = pcPath.substr(pcPath.find_last_of('/') + 1);
  size_t dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return ext;
}

// A plug-in loaded for one call, freed on every return.
class LoadedPlugin {
 public:
  explicit LoadedPlugin(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~LoadedPlugin() {
    if (handle_) dlclose(handle_);
  }
  // A copy would close the same handle a second time.
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;
  // The pointer is good only while this object lives, since closing the handle may unload the
  // code. It is null when the library did not load or lacks the symbol.
  FilterFileFunction Entry() const {
    return handle_ ? reinterpret_cast<FilterFileFunction>(dlsym(handle_, FILTER_ENTRY_NAME)) : nullptr;
  }
  FilterPageNumbersFunction PageNumbers() const {
    return handle_ ? reinterpret_cast<FilterPageNumbersFunction>(dlsym(handle_, FILTER_PAGES_NAME)) : nullptr;
  }

 private:
  void* handle_;
};

}  // namespace

std::string FilterPluginName(const std::string& pcPath) {
  const std::string ext = LowerExtension(pcPath);
  if (ext == ".brf" || ext == ".brl") return FILTER_BRAILLE_NAME;
  if (ext == ".txt") return FILTER_PLAIN_NAME;
  const char* document = DocumentFilterFor(ext.c_str());
  return document ? document : FILTER_WORD_NAME;
}

uint32_t FilterBufferSize(uint64_t fileSize) {
  // Testing against half the maximum first keeps the doubling within 32 bits: a file of 4 MiB or
  // more gets the full 8 MiB, one of 100 bytes gets 200.
  if (fileSize >= kMaxFilterBuffer / 2) return kMaxFilterBuffer;
  return fileSize == 0 ? 1 : static_cast<uint32_t>(fileSize * 2);
}

bool IsConvertedToText(const std::string& pcPath) {
  return DocumentFilterFor(LowerExtension(pcPath).c_str()) != nullptr;
}

std::string TextDeviceName(const std::string& deviceName) {
  size_t dot = deviceName.find_last_of('.');
  // A name that is only an extension (".docx") keeps it as its stem.
  if (dot == std::string::npos || dot == 0) return deviceName + ".txt";
  return deviceName.substr(0, dot) + ".txt";
}

bool TextPreparation::ReadFilteredText(const std::string& pcPath, const DvSendOptions* options, std::string& text) {
  struct stat st {};
  if (stat(pcPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const uint32_t size = FilterBufferSize(static_cast<uint64_t>(st.st_size));
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[size]);
  if (!buffer) return false;
  LoadedPlugin plugin(programFolder_ + "/" + FilterPluginName(pcPath));
  FilterFileFunction filter = plugin.Entry();
  if (!filter) return false;
  uint32_t count = 0;
  int32_t reason = FILTER_REASON_NONE;
  // The array starts uninitialised, so a filter that succeeds without writing anything must still
  // leave an empty text.
  buffer[0] = '\0';
  if (filter(pcPath.c_str(), buffer.get(), size, &count, &reason, options, 0, 0) == 0) {
    // A filter that knows why it refused the file says so (a password, no text).
    if (reason != FILTER_REASON_NONE && tell_) tell_("The file '" + pcPath + "' " + FilterReasonText(reason) + ".");
    return false;
  }
  if (count >= size && tell_) tell_(pcPath + " was too large and was truncated.");
  // The text ends at its NUL, which a plug-in that filled the buffer may
  // have left out: never read past the buffer.
  size_t length = 0;
  while (length < size && buffer[length] != '\0') ++length;
  try {
    text.assign(buffer.get(), length);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return MakeSpeechText(text);
}

bool TextPreparation::ReadPageNumbers(const std::string& pcPath, std::vector<long>& numbers) const {
  const char* document = DocumentFilterFor(LowerExtension(pcPath).c_str());
  if (!document) return false;
  LoadedPlugin plugin(programFolder_ + "/" + document);
  FilterPageNumbersFunction pageNumbers = plugin.PageNumbers();
  if (!pageNumbers) return false;
  int32_t printed[kPrintedPagesRead] = {};
  uint32_t count = 0;
  if (pageNumbers(pcPath.c_str(), printed, kPrintedPagesRead, &count) == 0) return false;
  // The count is held to the array's size: a filter that reports 55 pages still has only 40
  // numbers copied.
  numbers.assign(printed, printed + std::min<uint32_t>(count, kPrintedPagesRead));
  return true;
}

std::string BackTranslate(QbxEngine* translator, const std::string& braille) {
  if (!translator) return {};
  char* print = nullptr;
  std::string result;
  if (translator->BackTranslate(braille.c_str(), &print, 0, 0) >= 0 && print) result = print;
  // The result holds its own copy by now, so the engine's text can be given back, after a failed
  // call too.
  translator->FreeText(print);
  return result;
}

}  // namespace send
