#pragma once
// The run-time binding of the device library: loads DvLink.so from the
// program folder, resolves its 34 entry points and offers one plain operation
// per entry point. The binding shows no message; every operation reports
// failure by its result (0), after which GetErrorNumber and GetErrorMessage
// tell why. Operations on a binding that holds no library return 0.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "device/DvLink.h"

namespace device {

class DeviceBinding {
 public:
  // The entry points in their fixed order; LoadResult names a missing one by
  // its position here.
  static constexpr std::array<const char*, DV_ENTRY_POINT_COUNT> kEntryPoints = {
      "DV_Initialize",       "DV_IsConnected",      "DV_GetDllInfo",       "DV_ChangeCurrentFolder",
      "DV_GetCurrentFolder", "DV_MakeFolder",       "DV_RemoveFolder",     "DV_RenameFolder",
      "DV_GetFolders",       "DV_GetFiles",         "DV_GetRootFolder",    "DV_SendFile",
      "DV_RemoveFile",       "DV_RenameFile",       "DV_Exists",           "DV_IsLocked",
      "DV_LockFolder",       "DV_LockFile",         "DV_GetAttributes",    "DV_SetAttributes",
      "DV_GetAvailableSpace", "DV_GetSpaceString",  "DV_CanBeFiltered",    "DV_GetDefaultFileTitle",
      "DV_GetErrorMessage",  "DV_GetErrorNumber",   "DV_SetOutputFolder",  "DV_GetDeviceInfo",
      "DV_UpdateDevice",     "DV_CanBeFilteredEx",  "DV_SendFileEx",       "DV_GetAttributesEx",
      "DV_SetAttributesEx",  "DV_ConfirmBatch"};

  // `programFolder` is where DvLink.so lies; empty means the running
  // program's own folder.
  explicit DeviceBinding(std::string programFolder = {});
  ~DeviceBinding();
  DeviceBinding(const DeviceBinding&) = delete;
  DeviceBinding& operator=(const DeviceBinding&) = delete;

  // Loads the library and resolves every entry point. True at once when a
  // library is already held. A library that lacks an entry point is freed.
  bool Load();
  void Unload();
  // 0 after a successful load, -1 when the library file could not be loaded,
  // otherwise the position of the first missing entry point.
  int32_t LoadResult() const { return loadResult_; }
  bool IsLoaded() const { return module_ != nullptr; }
  std::string LibraryPath() const;

  int32_t Initialize(DvProgressCallback callback, int32_t value);
  int32_t IsConnected();
  int32_t GetDllInfo(std::string& info);
  int32_t ChangeCurrentFolder(const std::string& path);
  int32_t GetCurrentFolder(std::string& path);
  int32_t MakeFolder(const std::string& path);
  int32_t RemoveFolder(const std::string& path);
  int32_t RenameFolder(const std::string& path, const std::string& newName);
  // The names, each ending in "\n", always the whole list: when it does not
  // fit the usual buffer the binding asks again with the size the library
  // names. With stripDots the lines ".." and "." are taken out.
  int32_t GetFolders(const std::string& path, std::string& list, bool stripDots);
  int32_t GetFiles(const std::string& path, std::string& list);
  int32_t GetRootFolder(std::string& root);
  int32_t SendFile(const std::string& pcPath, const std::string& devicePath, const char* title,
                   DvSendOptions& options, int32_t note);
  int32_t RemoveFile(const std::string& path);
  int32_t RenameFile(const std::string& path, const std::string& newName);
  int32_t Exists(const std::string& path, int32_t& kind);
  int32_t IsLocked(const std::string& path, int32_t& locked);
  int32_t LockFolder(const std::string& path, int32_t lock);
  int32_t LockFile(const std::string& path, int32_t lock);
  int32_t GetAttributes(const std::string& path, DvAttributes& record);
  int32_t SetAttributes(const std::string& path, const DvAttributes& record);
  int32_t GetAvailableSpace(uint64_t& freeBytes, uint64_t& totalBytes);
  int32_t GetSpaceString(std::string& freeText, std::string& totalText);
  int32_t CanBeFiltered(const std::string& pcPath);
  int32_t GetDefaultFileTitle(const std::string& pcPath, std::string& title);
  int32_t GetErrorMessage(std::string& message);
  // The last error number; DV_ERR_NOT_INITIALIZED while nothing is loaded.
  int32_t GetErrorNumber(int32_t& subCode);
  int32_t SetOutputFolder(const std::string& folder);
  // The firmware version as the program shows it: from version 1.2 on the
  // device's third number is left out, so 1.4.7.12 shows as 1.4.0.7. Empty
  // on failure.
  int32_t GetDeviceInfo(std::string& version, uint32_t& serial);
  int32_t UpdateDevice(const std::string& firmwarePath);
  int32_t CanBeFilteredEx(const std::string& pcPath);
  int32_t SendFileEx(const std::string& pcPath, const std::string& devicePath, const char* title, int32_t start,
                     int32_t length, int32_t protectedAudio, DvSendOptions& options);
  int32_t GetAttributesEx(const std::string& path, DvAttributesEx& record);
  int32_t SetAttributesEx(const std::string& path, const DvAttributesEx& record);
  // Ends a batch of sends (DV_ConfirmBatch): 1 when every file of the batch
  // is confirmed on the card. On 0, `unconfirmed` holds the PC paths of the
  // files that are not, and `complete` tells whether that list names them all.
  int32_t ConfirmBatch(bool verify, std::vector<std::string>& unconfirmed, bool& complete);

  // Built on the attribute operations.
  // Size and modification time; the output stays as it was when the read fails.
  int32_t GetFileSize(const std::string& path, uint32_t& size);
  int32_t GetModifiedTime(const std::string& path, uint32_t& time);
  // Reads the record, sets the modification time and writes it back; does
  // nothing when the read fails.
  int32_t SetModifiedTime(const std::string& path, uint32_t time);
  // The extended fields at offsets 36 (reading position) and 24 (start of the copy).
  int32_t GetExtendedValues(const std::string& path, int32_t& at36, int32_t& at24);
  // Stores the 16-bit value at offset 40 of the extended record; 0 without
  // writing when the read fails.
  int32_t SetExtendedWord(const std::string& path, int16_t value);

  // The version rule of GetDeviceInfo on its own.
  static std::string DisplayFirmwareVersion(const std::string& deviceText);

 private:
  int32_t GetList(int position, const std::string& path, std::string& list);

  template <typename F>
  F Entry(int position) const {
    return module_ ? reinterpret_cast<F>(table_[position]) : nullptr;
  }

  std::string programFolder_;
  void* module_ = nullptr;
  std::array<void*, DV_ENTRY_POINT_COUNT> table_{};
  int32_t loadResult_ = -1;
};

}  // namespace device
