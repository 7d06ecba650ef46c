#pragma once
// The launcher's diagnostic log, "qll.log" in the user data folder. Each
// write opens the file, appends the bytes and closes it, so another program
// may read or rotate it at any time; a file that cannot be opened drops the
// text without a word (the launcher has nobody to tell).
#include <string>

namespace launcher {

inline constexpr char kLogFileName[] = "qll.log";

class LauncherLog {
 public:
  explicit LauncherLog(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }
  // Removes the log, so a launcher run begins a fresh one.
  void Reset() const;
  void Append(const std::string& text) const;

 private:
  std::string path_;
};

}  // namespace launcher
