// The C entry points of DvLink. Each checks its arguments (a null pointer or a
// negative size is error 5, never a crash), runs the operation, keeps its
// outcome as the last error and returns 1 or 0. No exception leaves here.
#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Library.h"
#include "device/DvLink.h"

namespace {

// The one instance behind every entry point. Device, current folder, open batch and last error
// stay in it from one call to the next, so what a call does depends on the calls before it.
dvlink::Library library;

// Runs an operation and keeps its outcome; 1 on success.
template <typename Operation>
int32_t Run(Operation&& operation) {
  // The operation returns a Status, so an argument check can leave with BadParameter() and still
  // end up in `library.last`. The bad_alloc handler must stand before the catch-all, or running
  // out of memory would be told as an internal error.
  dvlink::Status s;
  library.BeginCall();
  try {
    s = operation();
  } catch (const std::bad_alloc&) {
    s = dvlink::Fail(DV_ERR_SYSTEM, "Not enough memory.");
    s.subCode = 8;
  } catch (...) {
    s = dvlink::Fail(DV_ERR_LIBRARY, "An internal error occurred.");
  }
  // Stored on success as well: a call that succeeds replaces the error of the one before, so a
  // caller asks for the error before it makes another call that goes through Run.
  library.last = s;
  return s.ok() ? 1 : 0;
}

dvlink::Status BadParameter() { return dvlink::Fail(DV_ERR_BAD_PARAMETER); }

// Copies a text into a caller's buffer that takes `capacity` characters and
// the NUL. A text that does not fit fails unless `cut` allows cutting it (at a
// character boundary).
dvlink::Status CopyOut(const std::string& text, char* buffer, int32_t capacity, bool cut = false) {
  // `capacity` leaves out the NUL, so the buffer needs capacity + 1 bytes; with capacity 0 there
  // is still room for an empty text.
  if (!buffer || capacity < 0) return BadParameter();
  size_t n = text.size();
  if (n > static_cast<size_t>(capacity)) {
    if (!cut) {
      // Emptied before failing, so the caller finds no remnant of an earlier text.
      buffer[0] = '\0';
      return dvlink::Fail(DV_ERR_LIBRARY, "The text does not fit the buffer.");
    }
    // text[n] is the first byte left out; while it is a UTF-8 continuation byte the cut moves back
    // to the start of that character. "café" takes 5 bytes: with capacity 4 the cut would fall
    // inside the "é", so n goes from 4 to 3 and "caf" is copied.
    n = static_cast<size_t>(capacity);
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return dvlink::Status::Ok();
}

// Serves DV_GetFolders and DV_GetFiles with one name per line. `count` has two meanings: the
// number of names on success, the characters needed when the buffer is too small.
int32_t ListNames(const char* path, char* buffer, int32_t capacity, int32_t* count, bool folders) {
  return Run([&] {
    if (count) *count = 0;
    if (!path || !buffer || capacity < 0) return BadParameter();
    buffer[0] = '\0';
    std::vector<std::string> names;
    dvlink::Status s = library.List(path, folders, names);
    if (!s.ok()) return s;
    std::string list;
    for (const std::string& name : names) list += name + "\n";
    // A list cut short would look whole to the caller: tell the size needed.
    if (list.size() > static_cast<size_t>(capacity)) {
      // The size needed leaves out the NUL, as `capacity` does. Names "a" and "bc" make 5
      // characters with their line ends: capacity 4 fails and reports 5, and capacity 5, in a
      // buffer of 6 bytes, then succeeds. A length above INT32_MAX is reported as INT32_MAX.
      const int32_t needed = list.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(list.size());
      if (count) *count = needed;
      dvlink::Status tooSmall = dvlink::Fail(DV_ERR_BUFFER_TOO_SMALL);
      tooSmall.subCode = needed;
      return tooSmall;
    }
    if (count) *count = static_cast<int32_t>(names.size());
    return CopyOut(list, buffer, capacity);
  });
}

// The unit is chosen before rounding: 1536 gives "1.5 KB", while 1048575, one byte short of a
// megabyte, gives "1024.0 KB".
std::string FormatSpace(uint64_t bytes) {
  char text[64];
  const double kb = 1024.0, mb = kb * 1024, gb = mb * 1024;
  if (bytes < 1024) snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  else if (bytes < 1024 * 1024) snprintf(text, sizeof text, "%.1f KB", bytes / kb);
  else if (bytes < 1024ull * 1024 * 1024) snprintf(text, sizeof text, "%.1f MB", bytes / mb);
  else snprintf(text, sizeof text, "%.2f GB", bytes / gb);
  return text;
}

// DV_SetAttributes passes on separately whether a title was given, so a null title keeps the
// stored one and an empty title clears it. The record's size is not read.
dvlink::AttributeValues FromRecord(const DvAttributes& r) {
  dvlink::AttributeValues v;
  v.flags = r.flags;
  v.modified = r.modified;
  v.created = r.created;
  if (r.title) v.title = r.title;
  return v;
}

}  // namespace

extern "C" {

DV_API int32_t DV_Initialize(DvProgressCallback callback, int32_t, int32_t) {
  return Run([&] { return library.Initialize(callback); });
}

DV_API int32_t DV_IsConnected(uint32_t key) {
  // Run's result is dropped: the handle itself is the answer, and 0 stands for a failure whose
  // reason is kept as the last error.
  int32_t handle = 0;
  Run([&] { return library.IsConnected(key, handle); });
  return handle;
}

DV_API int32_t DV_GetDllInfo(char* buffer, int32_t capacity) {
  return Run([&] {
    std::string text;
    dvlink::Status s = library.DllInfo(text);
    return s.ok() ? CopyOut(text, buffer, capacity, true) : s;
  });
}

DV_API int32_t DV_ChangeCurrentFolder(const char* path) {
  return Run([&] { return path ? library.ChangeCurrentFolder(path) : BadParameter(); });
}

DV_API int32_t DV_GetCurrentFolder(char* buffer, int32_t capacity) {
  return Run([&] {
    if (!buffer || capacity < 0) return BadParameter();
    std::string path;
    dvlink::Status s = library.CurrentFolder(path);
    return s.ok() ? CopyOut(path, buffer, capacity) : s;
  });
}

DV_API int32_t DV_MakeFolder(const char* path) {
  return Run([&] { return path ? library.MakeFolder(path) : BadParameter(); });
}

DV_API int32_t DV_RemoveFolder(const char* path, int32_t) {
  return Run([&] { return path ? library.RemoveFolder(path) : BadParameter(); });
}

DV_API int32_t DV_RenameFolder(const char* path, const char* newName) {
  return Run([&] { return path && newName ? library.Rename(path, newName, true) : BadParameter(); });
}

DV_API int32_t DV_GetFolders(const char* path, char* buffer, int32_t capacity, int32_t* count) {
  return ListNames(path, buffer, capacity, count, true);
}

DV_API int32_t DV_GetFiles(const char* path, char* buffer, int32_t capacity, int32_t* count) {
  return ListNames(path, buffer, capacity, count, false);
}

DV_API int32_t DV_GetRootFolder(char* buffer, int32_t capacity) {
  return Run([&] {
    if (!buffer || capacity < 0) return BadParameter();
    std::string root;
    dvlink::Status s = library.RootFolder(root);
    return s.ok() ? CopyOut(root, buffer, capacity) : s;
  });
}

DV_API int32_t DV_SendFile(const char* pcPath, const char* devicePath, const char* title,
                           DvSendOptions* options, int32_t note) {
  return Run([&] {
    if (!pcPath || !devicePath || !options) return BadParameter();
    dvlink::SendRequest r;
    r.pcPath = pcPath;
    r.devicePath = devicePath;
    r.title = title;
    r.options = options;
    r.note = note != 0;
    return library.Send(r);
  });
}

DV_API int32_t DV_RemoveFile(const char* path) {
  return Run([&] { return path ? library.RemoveFile(path) : BadParameter(); });
}

DV_API int32_t DV_RenameFile(const char* path, const char* newName) {
  return Run([&] { return path && newName ? library.Rename(path, newName, false) : BadParameter(); });
}

// A missing name is a failure with `kind` 0, not a success. A failed look at the card leaves 0
// too, so only the last error tells them apart.
DV_API int32_t DV_Exists(const char* path, int32_t* kind) {
  return Run([&] {
    if (!path || !kind) return BadParameter();
    return library.Exists(path, *kind);
  });
}

DV_API int32_t DV_IsLocked(const char* path, int32_t* locked) {
  return Run([&] {
    if (!path || !locked) return BadParameter();
    bool l = false;
    dvlink::Status s = library.IsLocked(path, l);
    *locked = l ? 1 : 0;
    return s;
  });
}

DV_API int32_t DV_LockFolder(const char* path, int32_t lock) {
  return Run([&] { return path ? library.Lock(path, lock != 0, true) : BadParameter(); });
}

DV_API int32_t DV_LockFile(const char* path, int32_t lock) {
  return Run([&] { return path ? library.Lock(path, lock != 0, false) : BadParameter(); });
}

DV_API int32_t DV_GetAttributes(const char* path, DvAttributes* record) {
  return Run([&] {
    // The record is input as well as output: the caller sets `title` and `titleCapacity` before
    // the call, and a null `title` means that none is wanted. A negative capacity is refused
    // either way.
    if (!path || !record || record->titleCapacity < 0) return BadParameter();
    dvlink::AttributeValues v;
    dvlink::Status s = library.GetAttributes(path, v);
    if (!s.ok()) return s;
    record->flags = v.flags;
    // Held at the top of the 32-bit field instead of wrapping: 5 GiB, 5368709120 bytes, is
    // reported as 4294967295.
    record->size = v.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v.size);
    record->modified = v.modified;
    record->created = v.created;
    // The copy's status can be dropped: cutting is allowed and the capacity was checked above, so
    // it cannot fail.
    if (record->title) CopyOut(v.title, record->title, record->titleCapacity, true);
    return s;
  });
}

DV_API int32_t DV_SetAttributes(const char* path, const DvAttributes* record) {
  return Run([&] {
    if (!path || !record) return BadParameter();
    return library.SetAttributes(path, FromRecord(*record), record->title != nullptr, false);
  });
}

DV_API int32_t DV_GetAvailableSpace(uint64_t* freeBytes, uint64_t* totalBytes) {
  return Run([&] {
    if (!freeBytes || !totalBytes) return BadParameter();
    return library.AvailableSpace(*freeBytes, *totalBytes);
  });
}

DV_API int32_t DV_GetSpaceString(char* freeText, int32_t freeCapacity, char* totalText, int32_t totalCapacity) {
  return Run([&] {
    if (!freeText || !totalText || freeCapacity < 0 || totalCapacity < 0) return BadParameter();
    uint64_t freeBytes = 0, totalBytes = 0;
    dvlink::Status s = library.AvailableSpace(freeBytes, totalBytes);
    if (s.ok()) s = CopyOut(FormatSpace(freeBytes), freeText, freeCapacity);
    if (s.ok()) s = CopyOut(FormatSpace(totalBytes), totalText, totalCapacity);
    return s;
  });
}

DV_API int32_t DV_CanBeFiltered(const char* pcPath, int32_t) {
  return Run([&] { return pcPath ? library.CanBeFiltered(pcPath, false) : BadParameter(); });
}

DV_API int32_t DV_GetDefaultFileTitle(const char* pcPath, char* buffer, int32_t capacity) {
  return Run([&] {
    if (!pcPath || !buffer || capacity < 0) return BadParameter();
    buffer[0] = '\0';
    std::string title;
    dvlink::Status s = library.DefaultFileTitle(pcPath, title);
    return s.ok() ? CopyOut(title, buffer, capacity, true) : s;
  });
}

// These two report the last error and leave it as it is.
DV_API int32_t DV_GetErrorMessage(char* buffer, int32_t capacity) {
  // Goes round Run, which would replace `library.last` with the outcome of this very call.
  dvlink::Status s = CopyOut(library.last.text, buffer, capacity, true);
  return s.ok() ? 1 : 0;
}

DV_API int32_t DV_GetErrorNumber(int32_t* subCode) {
  if (subCode) *subCode = library.last.subCode;
  return library.last.code;
}

DV_API int32_t DV_SetOutputFolder(const char* folder) {
  return Run([&] { return library.SetOutputFolder(folder ? folder : ""); });
}

DV_API int32_t DV_GetDeviceInfo(char* version, uint32_t* serial) {
  return Run([&] {
    if (!version || !serial) return BadParameter();
    std::string v;
    uint32_t n = 0;
    dvlink::Status s = library.DeviceInfo(v, n);
    if (!s.ok()) return s;
    *serial = n;
    // `version` comes without a capacity: the caller must give DV_VERSION_BUFFER_SIZE bytes, one
    // of them for the NUL. A longer version fails, though the serial number has been written by
    // then.
    return CopyOut(v, version, DV_VERSION_BUFFER_SIZE - 1);
  });
}

DV_API int32_t DV_UpdateDevice(const char* firmwarePath) {
  return Run([&] { return firmwarePath ? library.UpdateDevice(firmwarePath) : BadParameter(); });
}

DV_API int32_t DV_CanBeFilteredEx(const char* pcPath, int32_t) {
  return Run([&] { return pcPath ? library.CanBeFiltered(pcPath, true) : BadParameter(); });
}

DV_API int32_t DV_SendFileEx(const char* pcPath, const char* devicePath, const char* title, int32_t start,
                             int32_t length, int32_t, DvSendOptions* options) {
  return Run([&] {
    if (!pcPath || !devicePath || !options) return BadParameter();
    dvlink::SendRequest r;
    r.pcPath = pcPath;
    r.devicePath = devicePath;
    r.title = title;
    r.options = options;
    // Tells Send that `start` and `length` count; both are passed on as given.
    r.ranged = true;
    r.start = start;
    r.length = length;
    return library.Send(r);
  });
}

DV_API int32_t DV_GetAttributesEx(const char* path, DvAttributesEx* record) {
  return Run([&] {
    if (!path || !record) return BadParameter();
    dvlink::AttributeValues v;
    dvlink::Status s = library.GetAttributes(path, v);
    if (!s.ok()) return s;
    // Cleared as a whole first, so bytes that nothing below sets are handed out as 0.
    std::memset(record, 0, sizeof *record);
    record->flags = v.flags;
    record->size = v.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v.size);
    record->modified = v.modified;
    record->created = v.created;
    // Extended attributes travel as raw bytes from offset 24 of the record. DV_SetAttributesEx
    // reads from the same offset, so both must change together with the record's layout.
    std::memcpy(reinterpret_cast<char*>(record) + 24, v.extended.data(), sizeof v.extended);
    return s;
  });
}

DV_API int32_t DV_SetAttributesEx(const char* path, const DvAttributesEx* record) {
  return Run([&] {
    if (!path || !record) return BadParameter();
    dvlink::AttributeValues v;
    v.flags = record->flags;
    v.modified = record->modified;
    v.created = record->created;
    std::memcpy(v.extended.data(), reinterpret_cast<const char*>(record) + 24, sizeof v.extended);
    // The stored title is kept, but flags and extended bytes are replaced as a whole. To change
    // one of them, a caller reads the record with DV_GetAttributesEx first.
    return library.SetAttributes(path, v, false, true);
  });
}

DV_API int32_t DV_ConfirmBatch(int32_t flags, char* unconfirmed, int32_t capacity, int32_t* count) {
  return Run([&] {
    if (count) *count = 0;
    // A null `unconfirmed` is allowed only with capacity 0, for a caller who wants just the count.
    if (capacity < 0 || (!unconfirmed && capacity != 0)) return BadParameter();
    if (unconfirmed && capacity >= 0) unconfirmed[0] = '\0';
    std::vector<std::string> paths;
    dvlink::Status s = library.ConfirmBatch((flags & DV_CONFIRM_VERIFY) != 0, paths);
    // Set before the status is looked at, since a failed confirmation is the case in which paths
    // are listed.
    if (count) *count = static_cast<int32_t>(paths.size());
    if (unconfirmed) {
      // Whole paths only: those that do not fit are left out, and `count`
      // tells the caller that some are missing.
      std::string list;
      for (const std::string& path : paths) {
        // Each path costs its length plus a line end. With capacity 10, "/a/b" and "/c/d" take 5
        // each and fill it; a third path is left out while `count` says 3. The first path that
        // does not fit ends the list, even if a shorter one follows.
        if (list.size() + path.size() + 1 > static_cast<size_t>(capacity)) break;
        list += path + "\n";
      }
      CopyOut(list, unconfirmed, capacity);
    }
    return s;
  });
}

}  // extern "C"
