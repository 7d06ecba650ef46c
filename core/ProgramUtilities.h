#pragma once
// Where the program's things are, and the small helpers every part leans on:
// path pieces, file versions, size texts, message boxes, opening documents.
//
// The path-piece helpers accept "\" and "/" as separators (and ":" after a
// drive), as device texts need. A PC path never goes through them: only "/"
// separates it and "\" or ":" belong to its names, so PC names and
// extensions come from platform::NativeNamePart and send::PcExtension. The
// folders this class returns are native paths with "/" and never end in a
// separator.
#include <cstdint>
#include <string>
#include <vector>

#include "core/Prompter.h"
#include "platform/Guid.h"

namespace core {

struct FileVersion {
  uint32_t ms = 0;  // first number in the high half, second in the low half
  uint32_t ls = 0;  // third and fourth
  bool operator==(const FileVersion&) const = default;
};

class ProgramUtilities {
 public:
  // `modulePath` stands for the running program (tests stage a fake program
  // folder); empty means the real one.
  explicit ProgramUtilities(std::string modulePath = {});

  // Folders and places; an empty text means the place is not available.
  std::string GetModulePath() const;
  std::string GetProgramFolder();       // cached
  std::string GetSoundsFolder();        // cached: program folder + "/Sounds"
  static std::string GetAppDataFolder();  // $XDG_DATA_HOME, created when missing
  static std::string GetUserDataFolder(); // app data + "/OVR/Quillet Transfer", each level created
  static std::string GetPendingFolder();  // user data + "/pending", created
  std::string GetTempFolder();          // cached: the private per-user temporary folder
  static std::string GetWorkingFolder();
  static std::string MakeFullPath(const std::string& name);
  std::string GetCommonFilesFolder();   // program folder + "/common"
  std::string GetReaderPath();          // cached: the reader program "tlr", or empty when not installed
  std::string GetAudibleFolder();       // the audio-book service's program folder, or empty
  // The look-up that stands for the platform registry: a value of the install
  // record <common files>/installed/<record>.ini, section [Install]; empty
  // when the record or the value is missing.
  std::string ReadRegistryText(const std::string& record, const std::string& valueName);

  // Path tests and pieces.
  static bool IsFolder(const std::string& path);
  static bool IsFile(const std::string& path);
  static bool IsDriveRoot(const std::string& text);
  static std::string GetExtension(const std::string& path);
  static void RemoveExtension(std::string& path);
  static std::string GetNamePart(const std::string& path);
  static std::string GetParentFolder(const std::string& path);
  static bool ReadFileSize(const std::string& path, uint64_t& size);
  static bool ReadTextFile(const std::string& path, std::string& text, size_t limit = 0);
  static void NormalizeLineEnds(std::string& text);

  // Versions.
  static bool ReadFileVersion(const std::string& path, FileVersion& version);
  static FileVersion ParseVersion(const std::string& text);
  static std::string FormatVersion(const FileVersion& version);
  static int CompareVersions(const FileVersion& a, const FileVersion& b);
  std::string GetVersionText() const;  // "Quillet Transfer version 1.0.0.0"

  // Numbers and texts.
  static std::string FormatSize(uint32_t bytes);
  // A listening time as said after a size: "about 3 hours", "about 1 hour",
  // "about 45 minutes", "less than a minute".
  static std::string FormatListeningTime(uint64_t seconds);
  static uint32_t ParseHex(const std::string& text, size_t& consumed);
  static std::string GuidToText(const platform::Guid& guid);
  static bool IsNearlyEqual(int64_t a, int64_t b);

  // Opens a document with the desktop's default program, or starts a
  // program with the parameters (each one argument, never through a shell).
  static bool OpenWithShell(const std::string& target, const std::vector<std::string>& parameters = {});

  // A message box with the application title as the default caption.
  static PromptResult ShowMessageBox(Prompter& prompter, const std::string& text,
                                     PromptOptions options = {});

 private:
  std::string modulePath_;
  std::string programFolder_;
  std::string readerPath_;
  std::string tempFolder_;
  std::string soundsFolder_;
};

}  // namespace core
