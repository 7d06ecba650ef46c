/*
 * Finds the program's folders and offers stateless helpers for paths, files, versions and texts.
 * The program's own places all derive from GetModulePath: its folder leads to the sounds, the
 * common files and, through the install records there, the reader and audio-book folders. The
 * per-user places come from the platform's data and cache homes instead and are created on
 * request. Failure is told by an empty text or false, and the cached members stay empty after a
 * failed look-up, so the next call tries again.
 */
#include "core/ProgramUtilities.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/Process.h"
#include "platform/ProfileFile.h"
#include "platform/TextPath.h"
#include "platform/VersionNote.h"
#include "resources/strings.h"

namespace core {
namespace {

using platform::IsSeparator;

std::string TrimSeparators(std::string s) {
  while (!s.empty() && IsSeparator(s.back())) s.pop_back();
  return s;
}

size_t LastSeparator(const std::string& s) { return s.find_last_of("\\/"); }

}  // namespace

ProgramUtilities::ProgramUtilities(std::string modulePath) : modulePath_(std::move(modulePath)) {}

std::string ProgramUtilities::GetModulePath() const {
  return modulePath_.empty() ? platform::ModulePath() : modulePath_;
}

std::string ProgramUtilities::GetProgramFolder() {
  if (programFolder_.empty()) {
    std::string path = GetModulePath();
    size_t cut = LastSeparator(path);
    if (cut != std::string::npos) programFolder_ = path.substr(0, cut);
  }
  return programFolder_;
}

std::string ProgramUtilities::GetSoundsFolder() {
  if (soundsFolder_.empty()) {
    std::string program = GetProgramFolder();
    if (!program.empty()) soundsFolder_ = program + "/Sounds";
  }
  return soundsFolder_;
}

std::string ProgramUtilities::GetAppDataFolder() {
  std::string folder = TrimSeparators(platform::DataHome());
  // A data home of just "/" is trimmed to nothing and counts as not available.
  if (folder.empty() || !platform::MakeFolders(folder)) return {};
  return folder;
}

std::string ProgramUtilities::GetUserDataFolder() {
  std::string path = GetAppDataFolder();
  if (path.empty()) return path;
  // mkdir makes only the last level of a path, so the levels are created one after the other; 0700
  // keeps them to the user alone.
  for (const std::string& level : {std::string("OVR"), res::AppTitle()}) {
    path += "/" + level;
    if (!IsFolder(path) && mkdir(path.c_str(), 0700) != 0) return {};
  }
  return path;
}

std::string ProgramUtilities::GetPendingFolder() {
  std::string user = GetUserDataFolder();
  if (user.empty()) return {};
  std::string pending = user + "/pending";
  if (!IsFolder(pending) && mkdir(pending.c_str(), 0700) != 0) return {};
  return pending;
}

std::string ProgramUtilities::GetTempFolder() {
  if (tempFolder_.empty()) {
    std::string folder = platform::JoinNative(platform::CacheHome(), "OVR/" + res::AppTitle() + "/tmp");
    // Remembered only once the folder is known to be usable; after a failure the caller gets an
    // empty text.
    if (platform::EnsurePrivateFolder(folder)) tempFolder_ = folder;
  }
  return tempFolder_;
}

std::string ProgramUtilities::GetWorkingFolder() { return platform::CurrentFolder(); }

std::string ProgramUtilities::MakeFullPath(const std::string& name) {
  if (name.empty()) return {};
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(name, ec);
  if (ec) return {};
  // "." and ".." are resolved in the text alone, so the file need not exist and links are not
  // followed: "/a/../b" gives "/b".
  std::string text = full.lexically_normal().string();
  // The root "/" is spared, since trimming it would leave an empty text, which means failure here.
  return text.size() > 1 ? TrimSeparators(text) : text;
}

std::string ProgramUtilities::GetCommonFilesFolder() {
  std::string program = GetProgramFolder();
  return program.empty() ? std::string() : program + "/common";
}

std::string ProgramUtilities::ReadRegistryText(const std::string& record, const std::string& valueName) {
  std::string common = GetCommonFilesFolder();
  // The record becomes a single file name under installed/, so one holding "/" is refused and
  // reads like a missing record.
  if (common.empty() || record.find('/') != std::string::npos) return {};
  platform::ProfileFile file(common + "/installed/" + record + ".ini");
  return file.ReadText("Install", valueName);
}

std::string ProgramUtilities::GetReaderPath() {
  if (readerPath_.empty()) {
    std::string folder = TrimSeparators(ReadRegistryText("Tomeline Reader", "AppPath"));
    if (!folder.empty()) {
      // A relative folder is relative to the program folder, so a staged or
      // moved installation keeps finding its reader.
      if (folder.front() != '/') folder = platform::JoinNative(GetProgramFolder(), folder);
      readerPath_ = MakeFullPath(folder) + "/tlr";
    }
  }
  return readerPath_;
}

std::string ProgramUtilities::GetAudibleFolder() {
  return TrimSeparators(ReadRegistryText("Audible", "AudibleProgramsDir"));
}

bool ProgramUtilities::IsFolder(const std::string& path) { return platform::IsDirectory(path); }
bool ProgramUtilities::IsFile(const std::string& path) { return platform::IsRegularFile(path); }

// The separator is required: "C:\" and "C:/" are roots, "C:" is not.
bool ProgramUtilities::IsDriveRoot(const std::string& text) {
  return text.size() == 3 && text[1] == ':' && IsSeparator(text[2]);
}

std::string ProgramUtilities::GetExtension(const std::string& path) {
  std::string text = TrimSeparators(path);
  size_t dot = text.rfind('.');
  // The dot stays part of the extension, and the last dot counts: "a.tar.gz" gives ".gz".
  return dot == std::string::npos ? std::string() : text.substr(dot);
}

void ProgramUtilities::RemoveExtension(std::string& path) {
  path = TrimSeparators(path);
  size_t dot = path.rfind('.');
  if (dot != std::string::npos) path.erase(dot);
}

std::string ProgramUtilities::GetNamePart(const std::string& path) {
  std::string text = TrimSeparators(path);
  size_t cut = text.find_last_of("\\/:");
  // With no name after the last separator the whole text is returned: "E:\" is trimmed to "E:",
  // whose colon is the last character, and gives "E:".
  if (cut == std::string::npos || cut + 1 == text.size()) return text;
  return text.substr(cut + 1);
}

std::string ProgramUtilities::GetParentFolder(const std::string& path) {
  size_t cut = LastSeparator(path);
  if (cut == std::string::npos) return {};
  std::string parent = path.substr(0, cut);
  // "C:\Books" is cut to "C:", which names a drive but not its root, so the "\" is put back to
  // give "C:\".
  if (!parent.empty() && parent.back() == ':') parent += '\\';
  // The root of a native path is "/" itself.
  if (parent.empty() && path[0] == '/') parent = "/";
  return parent;
}

bool ProgramUtilities::ReadFileSize(const std::string& path, uint64_t& size) {
  struct stat st {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Opening a directory for reading can succeed on Linux, so the type is checked as well. On
  // failure `size` keeps its old value.
  bool ok = fstat(fileno(f), &st) == 0 && !S_ISDIR(st.st_mode);
  std::fclose(f);
  if (ok) size = static_cast<uint64_t>(st.st_size);
  return ok;
}

bool ProgramUtilities::ReadTextFile(const std::string& path, std::string& text, size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in || IsFolder(path)) return false;
  std::string data;
  char buf[65536];
  while (limit == 0 || data.size() < limit) {
    size_t want = sizeof buf;
    // The last piece is shortened so the limit is met exactly: with a limit of 100000 the reads
    // ask for 65536 and then 34464 bytes. A limit of 0 means no limit.
    if (limit != 0) want = std::min(want, limit - data.size());
    in.read(buf, static_cast<std::streamsize>(want));
    std::streamsize got = in.gcount();
    if (got > 0) data.append(buf, static_cast<size_t>(got));
    // A short read at the end of the file sets the fail state too, so the bytes received are
    // appended before this test.
    if (!in) break;
  }
  if (in.bad()) return false;
  // An empty file counts as read but leaves the caller's text as it was.
  if (!data.empty()) text = std::move(data);
  return true;
}

void ProgramUtilities::NormalizeLineEnds(std::string& text) {
  bool hasCr = text.find('\r') != std::string::npos;
  bool hasLf = text.find('\n') != std::string::npos;
  if (hasCr == hasLf) return;  // both (even mixed) or neither: left alone
  // Only one kind of line end is present here, so each one can become "\r\n" without looking at
  // its neighbours.
  char single = hasLf ? '\n' : '\r';
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == single) out += "\r\n";
    else out += c;
  }
  text = std::move(out);
}

bool ProgramUtilities::ReadFileVersion(const std::string& path, FileVersion& version) {
  auto numbers = platform::ReadVersionNote(path);
  if (!numbers) return false;
  version.ms = (uint32_t{(*numbers)[0]} << 16) | (*numbers)[1];
  version.ls = (uint32_t{(*numbers)[2]} << 16) | (*numbers)[3];
  return true;
}

// Reads up to four numbers; missing ones stay 0, so "2.5" equals 2.5.0.0. Other characters after
// the digits are skipped up to the next dot: "1.2b.3" gives 1.2.3.0.
FileVersion ProgramUtilities::ParseVersion(const std::string& text) {
  uint32_t part[4] = {0, 0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 4 && pos <= text.size(); ++i) {
    uint32_t value = 0;
    size_t p = pos;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
      value = value * 10 + static_cast<uint32_t>(text[p] - '0');
      ++p;
    }
    // Each number has 16 bits in FileVersion; without the mask a larger one would spill into its
    // neighbour.
    part[i] = value & 0xFFFF;
    size_t dot = text.find('.', pos);
    if (dot == std::string::npos) break;
    pos = dot + 1;
  }
  return {(part[0] << 16) | part[1], (part[2] << 16) | part[3]};
}

std::string ProgramUtilities::FormatVersion(const FileVersion& v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", v.ms >> 16, v.ms & 0xFFFF, v.ls >> 16, v.ls & 0xFFFF);
  return buf;
}

int ProgramUtilities::CompareVersions(const FileVersion& a, const FileVersion& b) {
  auto sign = [](uint32_t x, uint32_t y) {
    int32_t d = static_cast<int32_t>(x - y);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
  };
  int ms = sign(a.ms, b.ms);
  return ms != 0 ? ms : sign(a.ls, b.ls);
}

std::string ProgramUtilities::GetVersionText() const {
  FileVersion v;
  if (!ReadFileVersion(GetModulePath(), v)) return {};
  return res::AppTitle() + " version " + FormatVersion(v);
}

std::string ProgramUtilities::FormatSize(uint32_t n) {
  char buf[32];
  if (n < 1024u) std::snprintf(buf, sizeof buf, "%u bytes", n);
  else if (n < 1048576u) std::snprintf(buf, sizeof buf, "%.1f KB", n / 1024.0);
  else if (n < 1073741824u) std::snprintf(buf, sizeof buf, "%.1f MB", n / 1048576.0);
  else std::snprintf(buf, sizeof buf, "%.1f GB", n / 1073741824.0);
  return buf;
}

std::string ProgramUtilities::FormatListeningTime(uint64_t seconds) {
  // Rounded to the nearest minute: 29 seconds give 0 and so "less than a minute", 30 give 1.
  const uint64_t minutes = (seconds + 30) / 60;
  if (minutes < 1) return "less than a minute";
  if (minutes < 60) return "about " + std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes");
  // Rounded from the seconds, not from the rounded minutes: 5399 give 1 hour, 5400 give 2. The
  // smallest value to arrive here, 3570, gives 1, so "0 hours" cannot appear.
  const uint64_t hours = (seconds + 1800) / 3600;
  return "about " + std::to_string(hours) + (hours == 1 ? " hour" : " hours");
}

uint32_t ProgramUtilities::ParseHex(const std::string& text, size_t& consumed) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
              : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) break;
    // Beyond eight digits the earliest ones are shifted out, so the last eight remain.
    value = (value << 4) | static_cast<uint32_t>(digit);
  }
  // Skipped blanks count as consumed: " 1Fz" gives 31 with 3 consumed. Text without digits gives
  // 0, with only the blanks consumed.
  consumed = i;
  return value;
}

std::string ProgramUtilities::GuidToText(const platform::Guid& guid) { return platform::GuidText(guid); }

// A difference of 2 still counts as equal, 3 does not.
bool ProgramUtilities::IsNearlyEqual(int64_t a, int64_t b) { return (a > b ? a - b : b - a) < 3; }

bool ProgramUtilities::OpenWithShell(const std::string& target, const std::vector<std::string>& parameters) {
  if (target.empty()) return false;
  platform::ProcessOptions quiet;
  quiet.quiet = true;
  // The execute bit on a directory means it may be entered, so IsFile is needed to keep folders
  // out of this branch. What is not started here goes to xdg-open, without the parameters.
  if (IsFile(target) && access(target.c_str(), X_OK) == 0) {
    std::vector<std::string> argv{target};
    argv.insert(argv.end(), parameters.begin(), parameters.end());
    return platform::StartProcess(argv, quiet) > 0;
  }
  quiet.searchPath = true;
  // xdg-open hands the document to the desktop's program and returns.
  auto code = platform::RunProcess({"xdg-open", target}, 20000, quiet);
  return code && *code == 0;
}

PromptResult ProgramUtilities::ShowMessageBox(Prompter& prompter, const std::string& text, PromptOptions options) {
  // `options` is a copy, so filling in the caption does not change the caller's.
  if (options.caption.empty()) options.caption = res::AppTitle();
  return prompter.Show(text, options);
}

}  // namespace core
