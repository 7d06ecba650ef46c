#pragma once
// The launcher's diagnostic log, "qll.log" in the user data folder. Each
// write opens the file, appends the bytes and closes it, so another program
// may read or rotate it at any time; a file that cannot be opened drops the
// text without a word (the launcher has nobody to tell). A log that would
// grow past its limit is moved to "qll.log.1" (replacing the one before) and
// begun afresh, so a launcher that runs for months keeps at most twice the
// limit on the disk.
#include <cstddef>
#include <string>

namespace launcher {

inline constexpr char kLogFileName[] = "qll.log";

class LauncherLog {
 public:
  static constexpr size_t kDefaultLimit = 1 << 20;
  explicit LauncherLog(std::string path, size_t limit = kDefaultLimit) : path_(std::move(path)), limit_(limit) {}

  const std::string& Path() const { return path_; }
  // Removes the log, so a launcher run begins a fresh one.
  void Reset() const;
  void Append(const std::string& text) const;

 private:
  std::string path_;
  size_t limit_;
};

}  // namespace launcher
