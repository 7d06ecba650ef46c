/*
 * Turns calls on C++ strings and references into calls through a table of function pointers taken
 * from the loaded library. Load fills the table completely or leaves the binding without a
 * library, and each operation fetches its pointer through Entry, which gives null until then. The
 * operation casts that pointer to the signature it needs, so the casts here must match the
 * library's own declarations. Text comes back through zeroed buffers that are copied into strings.
 * A few helpers at the end combine the attribute operations, and they depend on a read succeeding
 * before a record is written back.
 */
#include "device/DeviceBinding.h"

#include <algorithm>
#include <cstring>
#include <dlfcn.h>
#include <vector>

#include "core/ProgramUtilities.h"
#include "platform/Folders.h"

namespace device {
namespace {

// Positions in the table.
enum : int {
  // These must follow the order of kEntryPoints, since Load stores each pointer by its index
  // there: kSendFile is 11, as is "DV_SendFile". A name moved in one list alone would call the
  // wrong function through the wrong signature.
  kInitialize, kIsConnected, kGetDllInfo, kChangeCurrentFolder, kGetCurrentFolder, kMakeFolder,
  kRemoveFolder, kRenameFolder, kGetFolders, kGetFiles, kGetRootFolder, kSendFile, kRemoveFile,
  kRenameFile, kExists, kIsLocked, kLockFolder, kLockFile, kGetAttributes, kSetAttributes,
  kGetAvailableSpace, kGetSpaceString, kCanBeFiltered, kGetDefaultFileTitle, kGetErrorMessage,
  kGetErrorNumber, kSetOutputFolder, kGetDeviceInfo, kUpdateDevice, kCanBeFilteredEx, kSendFileEx,
  kGetAttributesEx, kSetAttributesEx, kConfirmBatch
};

// The calls that pass a buffer size offer one byte less than the buffer has. The zeroed last byte
// then still ends the text when the library fills all the room it was given.
constexpr size_t kTextBuffer = 256;
constexpr size_t kListBuffer = 32768;
// A folder list larger than this is refused rather than allocated.
constexpr size_t kMaxListBuffer = 256u * 1024 * 1024;
constexpr size_t kInfoBuffer = 8192;

using PathCall = int32_t (*)(const char*);
using PathIntCall = int32_t (*)(const char*, int32_t);
using PathOutCall = int32_t (*)(const char*, int32_t*);
using RenameCall = int32_t (*)(const char*, const char*);
using TextCall = int32_t (*)(char*, int32_t);
using ListCall = int32_t (*)(const char*, char*, int32_t, int32_t*);
using ErrorNumberCall = int32_t (*)(int32_t*);

void RemoveLines(std::string& list, const std::string& line) {
  size_t pos = 0;
  while ((pos = list.find(line, pos)) != std::string::npos) {
    // Only a match at the start of a line is a whole line. For ".\n" in "Vol.\n.\nA\n" the match
    // at 3 is skipped and the one at 5 erased, leaving "Vol.\nA\n". After an erase the position
    // stays, because the next line has moved there.
    if (pos == 0 || list[pos - 1] == '\n') list.erase(pos, line.size());
    else pos += line.size();
  }
}

}  // namespace

DeviceBinding::DeviceBinding(std::string programFolder) : programFolder_(std::move(programFolder)) {}

DeviceBinding::~DeviceBinding() { Unload(); }

std::string DeviceBinding::LibraryPath() const {
  std::string folder = programFolder_;
  if (folder.empty()) {
    std::string module = platform::ModulePath();
    // Cuts the program's file name off: "/opt/app/prog" becomes "/opt/app".
    folder = module.substr(0, module.find_last_of('/'));
  }
  return folder + "/" + DV_LIBRARY_FILE;
}

bool DeviceBinding::Load() {
  if (module_) {
    loadResult_ = 0;
    return true;
  }
  // RTLD_NOW resolves the library's own undefined functions here, so a missing dependency fails
  // the load and not some later call. RTLD_LOCAL keeps its symbols from being used to resolve
  // those of libraries loaded afterwards.
  void* module = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    loadResult_ = -1;
    return false;
  }
  table_.fill(nullptr);
  for (size_t i = 0; i < kEntryPoints.size(); ++i) table_[i] = dlsym(module, kEntryPoints[i]);
  // The first gap decides the result: a library without DV_SendFile and DV_Exists reports 11, not
  // 14. The table is cleared as well, since its pointers are invalid once the library is closed.
  for (size_t i = 0; i < table_.size(); ++i) {
    if (!table_[i]) {
      dlclose(module);
      table_.fill(nullptr);
      loadResult_ = static_cast<int32_t>(i);
      return false;
    }
  }
  // Set only when the table is complete, because Entry takes a non-null module_ as proof that
  // every position can be called.
  module_ = module;
  loadResult_ = 0;
  return true;
}

// Does nothing harmful when no library is held, so the destructor can call it in any state. It
// leaves loadResult_ alone, which goes on telling how the last Load ended; IsLoaded tells the
// present state.
void DeviceBinding::Unload() {
  if (module_) dlclose(module_);
  module_ = nullptr;
  table_.fill(nullptr);
}

int32_t DeviceBinding::Initialize(DvProgressCallback callback, int32_t value) {
  auto f = Entry<int32_t (*)(DvProgressCallback, int32_t, int32_t)>(kInitialize);
  // The order differs from this method's own: the caller's value goes third, and the second
  // argument is always 0.
  return f ? f(callback, 0, value) : 0;
}

int32_t DeviceBinding::IsConnected() {
  auto f = Entry<int32_t (*)(uint32_t)>(kIsConnected);
  return f ? f(DV_CONNECT_KEY) : 0;
}

int32_t DeviceBinding::GetDllInfo(std::string& info) {
  info.clear();
  auto f = Entry<TextCall>(kGetDllInfo);
  if (!f) return 0;
  std::vector<char> buffer(kInfoBuffer, '\0');
  if (!f(buffer.data(), kInfoBuffer - 1)) return 0;
  info = buffer.data();
  return 1;
}

int32_t DeviceBinding::ChangeCurrentFolder(const std::string& path) {
  auto f = Entry<PathCall>(kChangeCurrentFolder);
  return f ? f(path.c_str()) : 0;
}

int32_t DeviceBinding::GetCurrentFolder(std::string& path) {
  auto f = Entry<TextCall>(kGetCurrentFolder);
  if (!f) return 0;
  char buffer[kTextBuffer] = {};
  int32_t r = f(buffer, kTextBuffer - 1);
  // On failure the caller's path keeps its old text, whereas GetRootFolder empties its output
  // first.
  if (r) path = buffer;
  return r;
}

int32_t DeviceBinding::MakeFolder(const std::string& path) {
  auto f = Entry<PathCall>(kMakeFolder);
  return f ? f(path.c_str()) : 0;
}

int32_t DeviceBinding::RemoveFolder(const std::string& path) {
  auto f = Entry<PathIntCall>(kRemoveFolder);
  return f ? f(path.c_str(), 1) : 0;
}

int32_t DeviceBinding::RenameFolder(const std::string& path, const std::string& newName) {
  auto f = Entry<RenameCall>(kRenameFolder);
  return f ? f(path.c_str(), newName.c_str()) : 0;
}

// Serves both GetFolders and GetFiles, whose entry points share one signature; `position` picks
// between them. The list is emptied first, so every failure leaves it empty.
int32_t DeviceBinding::GetList(int position, const std::string& path, std::string& list) {
  list.clear();
  auto f = Entry<ListCall>(position);
  auto errorNumber = Entry<ErrorNumberCall>(kGetErrorNumber);
  if (!f || !errorNumber) return 0;
  // The library gives a list whole or not at all; when it says the buffer is
  // too small it names the size needed, and the list is asked for again (it
  // may grow in between, so a few times).
  size_t size = kListBuffer;
  // Four calls at most, which allows three enlargements.
  for (int attempt = 0; attempt < 4; ++attempt) {
    std::vector<char> buffer(size, '\0');
    int32_t count = 0;
    const int32_t r = f(path.c_str(), buffer.data(), static_cast<int32_t>(size - 1), &count);
    if (r) {
      list = buffer.data();
      return r;
    }
    int32_t sub = 0;
    // Only a buffer that is too small is worth another try; any other error ends the search at
    // once and is left to the caller.
    if (errorNumber(&sub) != DV_ERR_BUFFER_TOO_SMALL) return 0;
    // The size needed is taken from the count when that is positive, otherwise from the error's
    // sub-code.
    const int32_t needed = count > 0 ? count : sub;
    // The upper limit also keeps the size within int32_t for the cast in the next call.
    if (needed <= 0 || static_cast<size_t>(needed) >= kMaxListBuffer) return 0;
    // One byte is added for the closing zero: 40000 needed gives a buffer of 40001, of which 40000
    // are offered. The second operand makes each try larger than the last even if the library
    // names a size no bigger than the one just offered.
    size = std::max(static_cast<size_t>(needed) + 1, size + 1);
  }
  return 0;
}

int32_t DeviceBinding::GetFolders(const std::string& path, std::string& list, bool stripDots) {
  int32_t r = GetList(kGetFolders, path, list);
  // The result is passed on as the library gave it, even if taking out the dot lines leaves the
  // list empty.
  if (r && stripDots) {
    RemoveLines(list, "..\n");
    RemoveLines(list, ".\n");
  }
  return r;
}

int32_t DeviceBinding::GetFiles(const std::string& path, std::string& list) { return GetList(kGetFiles, path, list); }

int32_t DeviceBinding::GetRootFolder(std::string& root) {
  root.clear();
  auto f = Entry<TextCall>(kGetRootFolder);
  if (!f) return 0;
  char buffer[kTextBuffer] = {};
  if (!f(buffer, kTextBuffer - 1)) return 0;
  root = buffer;
  return 1;
}

int32_t DeviceBinding::SendFile(const std::string& pcPath, const std::string& devicePath, const char* title,
                                DvSendOptions& options, int32_t note) {
  auto f = Entry<int32_t (*)(const char*, const char*, const char*, DvSendOptions*, int32_t)>(kSendFile);
  // The title is passed as a bare pointer, so unlike the two paths it can reach the library as
  // null. The options go by address and may be changed by the call.
  return f ? f(pcPath.c_str(), devicePath.c_str(), title, &options, note) : 0;
}

int32_t DeviceBinding::RemoveFile(const std::string& path) {
  auto f = Entry<PathCall>(kRemoveFile);
  return f ? f(path.c_str()) : 0;
}

int32_t DeviceBinding::RenameFile(const std::string& path, const std::string& newName) {
  auto f = Entry<RenameCall>(kRenameFile);
  return f ? f(path.c_str(), newName.c_str()) : 0;
}

int32_t DeviceBinding::Exists(const std::string& path, int32_t& kind) {
  auto f = Entry<PathOutCall>(kExists);
  return f ? f(path.c_str(), &kind) : 0;
}

int32_t DeviceBinding::IsLocked(const std::string& path, int32_t& locked) {
  auto f = Entry<PathOutCall>(kIsLocked);
  return f ? f(path.c_str(), &locked) : 0;
}

int32_t DeviceBinding::LockFolder(const std::string& path, int32_t lock) {
  auto f = Entry<PathIntCall>(kLockFolder);
  return f ? f(path.c_str(), lock) : 0;
}

int32_t DeviceBinding::LockFile(const std::string& path, int32_t lock) {
  auto f = Entry<PathIntCall>(kLockFile);
  return f ? f(path.c_str(), lock) : 0;
}

int32_t DeviceBinding::GetAttributes(const std::string& path, DvAttributes& record) {
  auto f = Entry<int32_t (*)(const char*, DvAttributes*)>(kGetAttributes);
  return f ? f(path.c_str(), &record) : 0;
}

int32_t DeviceBinding::SetAttributes(const std::string& path, const DvAttributes& record) {
  auto f = Entry<int32_t (*)(const char*, const DvAttributes*)>(kSetAttributes);
  return f ? f(path.c_str(), &record) : 0;
}

int32_t DeviceBinding::GetAvailableSpace(uint64_t& freeBytes, uint64_t& totalBytes) {
  auto f = Entry<int32_t (*)(uint64_t*, uint64_t*)>(kGetAvailableSpace);
  return f ? f(&freeBytes, &totalBytes) : 0;
}

int32_t DeviceBinding::GetSpaceString(std::string& freeText, std::string& totalText) {
  auto f = Entry<int32_t (*)(char*, int32_t, char*, int32_t)>(kGetSpaceString);
  if (!f) return 0;
  char freeBuffer[kTextBuffer] = {}, totalBuffer[kTextBuffer] = {};
  int32_t r = f(freeBuffer, kTextBuffer - 1, totalBuffer, kTextBuffer - 1);
  // Both texts are copied whatever the result, so a failed call replaces the caller's old texts
  // too. Only without a library do they stay as they were.
  freeText = freeBuffer;
  totalText = totalBuffer;
  return r;
}

int32_t DeviceBinding::CanBeFiltered(const std::string& pcPath) {
  auto f = Entry<PathIntCall>(kCanBeFiltered);
  return f ? f(pcPath.c_str(), 0) : 0;
}

int32_t DeviceBinding::GetDefaultFileTitle(const std::string& pcPath, std::string& title) {
  title.clear();
  auto f = Entry<int32_t (*)(const char*, char*, int32_t)>(kGetDefaultFileTitle);
  if (!f) return 0;
  char buffer[kTextBuffer] = {};
  if (!f(pcPath.c_str(), buffer, kTextBuffer - 1)) return 0;
  title = buffer;
  return 1;
}

int32_t DeviceBinding::GetErrorMessage(std::string& message) {
  auto f = Entry<TextCall>(kGetErrorMessage);
  if (!f) return 0;
  char buffer[kTextBuffer] = {};
  int32_t r = f(buffer, kTextBuffer - 1);
  // Copied even when the call returns 0, so the result has to be checked before the text is shown.
  message = buffer;
  return r;
}

int32_t DeviceBinding::GetErrorNumber(int32_t& subCode) {
  auto f = Entry<int32_t (*)(int32_t*)>(kGetErrorNumber);
  // Here a missing library gives an error code in place of the usual 0, so a caller asking why an
  // operation returned 0 gets a reason.
  if (!f) {
    subCode = 0;
    return DV_ERR_NOT_INITIALIZED;
  }
  return f(&subCode);
}

int32_t DeviceBinding::SetOutputFolder(const std::string& folder) {
  auto f = Entry<PathCall>(kSetOutputFolder);
  return f ? f(folder.c_str()) : 0;
}

std::string DeviceBinding::DisplayFirmwareVersion(const std::string& deviceText) {
  core::FileVersion v = core::ProgramUtilities::ParseVersion(deviceText);
  if (v.ms >= 1u * 65536u + 2u) v.ls >>= 16;
  return core::ProgramUtilities::FormatVersion(v);
}

int32_t DeviceBinding::GetDeviceInfo(std::string& version, uint32_t& serial) {
  version.clear();
  auto f = Entry<int32_t (*)(char*, uint32_t*)>(kGetDeviceInfo);
  if (!f) return 0;
  // This call takes no buffer size, so the room must be the one set by DV_VERSION_BUFFER_SIZE and
  // not a smaller one chosen here.
  char buffer[DV_VERSION_BUFFER_SIZE] = {};
  int32_t r = f(buffer, &serial);
  if (r) version = DisplayFirmwareVersion(buffer);
  return r;
}

int32_t DeviceBinding::UpdateDevice(const std::string& firmwarePath) {
  auto f = Entry<PathCall>(kUpdateDevice);
  return f ? f(firmwarePath.c_str()) : 0;
}

int32_t DeviceBinding::CanBeFilteredEx(const std::string& pcPath) {
  auto f = Entry<PathIntCall>(kCanBeFilteredEx);
  return f ? f(pcPath.c_str(), 0) : 0;
}

int32_t DeviceBinding::SendFileEx(const std::string& pcPath, const std::string& devicePath, const char* title,
                                  int32_t start, int32_t length, int32_t protectedAudio, DvSendOptions& options) {
  auto f = Entry<int32_t (*)(const char*, const char*, const char*, int32_t, int32_t, int32_t, DvSendOptions*)>(
      kSendFileEx);
  return f ? f(pcPath.c_str(), devicePath.c_str(), title, start, length, protectedAudio, &options) : 0;
}

int32_t DeviceBinding::GetAttributesEx(const std::string& path, DvAttributesEx& record) {
  auto f = Entry<int32_t (*)(const char*, DvAttributesEx*)>(kGetAttributesEx);
  return f ? f(path.c_str(), &record) : 0;
}

int32_t DeviceBinding::SetAttributesEx(const std::string& path, const DvAttributesEx& record) {
  auto f = Entry<int32_t (*)(const char*, const DvAttributesEx*)>(kSetAttributesEx);
  return f ? f(path.c_str(), &record) : 0;
}

int32_t DeviceBinding::GetFileSize(const std::string& path, uint32_t& size) {
  DvAttributes record;
  // The helpers zero the record before reading, so a field the library leaves unset is 0 and not
  // stack garbage.
  std::memset(&record, 0, sizeof record);
  int32_t r = GetAttributes(path, record);
  if (r) size = record.size;
  return r;
}

int32_t DeviceBinding::GetModifiedTime(const std::string& path, uint32_t& time) {
  DvAttributes record;
  std::memset(&record, 0, sizeof record);
  int32_t r = GetAttributes(path, record);
  if (r) time = record.modified;
  return r;
}

int32_t DeviceBinding::SetModifiedTime(const std::string& path, uint32_t time) {
  DvAttributes record;
  std::memset(&record, 0, sizeof record);
  // The record is written back whole, so it has to be read first: writing a zeroed one would wipe
  // the other attributes. Read and write are two separate library calls.
  if (!GetAttributes(path, record)) return 0;
  record.modified = time;
  return SetAttributes(path, record);
}

int32_t DeviceBinding::ConfirmBatch(bool verify, std::vector<std::string>& unconfirmed, bool& complete) {
  unconfirmed.clear();
  // Holds for the successful case, where the empty list is the full answer; the paths that fail
  // set it anew.
  complete = true;
  auto f = Entry<int32_t (*)(int32_t, char*, int32_t, int32_t*)>(kConfirmBatch);
  if (!f) {
    complete = false;
    return 0;
  }
  // Unlike GetList this asks just once with a fixed buffer. A list that does not fit is reported
  // through `complete`.
  std::vector<char> buffer(kListBuffer, '\0');
  int32_t count = 0;
  int32_t r = f(verify ? DV_CONFIRM_VERIFY : 0, buffer.data(), static_cast<int32_t>(kListBuffer - 1), &count);
  if (r) return r;
  std::string list = buffer.data();
  // Splits at line ends and skips empty lines; a last name without "\n" still counts. "a\n\nb"
  // gives "a" and "b".
  for (size_t start = 0; start < list.size();) {
    size_t end = list.find('\n', start);
    if (end == std::string::npos) end = list.size();
    if (end > start) unconfirmed.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  // A count above the number of names received means that some are missing: 300 counted with 200
  // listed gives false.
  complete = count <= static_cast<int32_t>(unconfirmed.size());
  return r;
}

int32_t DeviceBinding::GetExtendedValues(const std::string& path, int32_t& at36, int32_t& at24) {
  DvAttributesEx record;
  std::memset(&record, 0, sizeof record);
  int32_t r = GetAttributesEx(path, record);
  // Both outputs are set even when the read fails, and are then 0 if nothing was filled in. The
  // result must be checked to tell that from a real 0.
  at36 = static_cast<int32_t>(record.readingPosition);
  at24 = static_cast<int32_t>(record.audioStart);
  return r;
}

int32_t DeviceBinding::SetExtendedWord(const std::string& path, int16_t value) {
  DvAttributesEx record;
  std::memset(&record, 0, sizeof record);
  // As in SetModifiedTime, a failed read must stop here, or the other extended fields would be
  // overwritten with zeros.
  if (!GetAttributesEx(path, record)) return 0;
  record.braillePageOffset = value;
  return SetAttributesEx(path, record);
}

}  // namespace device
