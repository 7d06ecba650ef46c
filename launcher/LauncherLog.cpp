#include "launcher/LauncherLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace launcher {

void LauncherLog::Reset() const {
  if (!path_.empty()) unlink(path_.c_str());
}

void LauncherLog::Append(const std::string& text) const {
  if (path_.empty()) return;
  // O_APPEND: every write lands at the end, whoever else writes; the log is
  // the user's own, so nobody else reads it.
  int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0 && static_cast<size_t>(st.st_size) + text.size() > limit_) {
    close(fd);
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
  }
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n <= 0) break;
    p += n;
    left -= static_cast<size_t>(n);
  }
  close(fd);
}

}  // namespace launcher
