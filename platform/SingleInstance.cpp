/*
 * Uses flock on a named file to show that a name is taken: InstanceLock holds the lock through its
 * open descriptor, and IsInstanceRunning only probes it. The file itself stays behind; its
 * existence means nothing.
 */
#include "platform/SingleInstance.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/Folders.h"

namespace platform {
namespace {

int OpenLockFile(const std::string& name, const std::string& folder) {
  std::string where = folder.empty() ? RuntimeFolder() : folder;
  if (where.empty()) return -1;
  // Without O_CLOEXEC, a started program would inherit the descriptor and keep the lock alive.
  return open((where + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

InstanceLock::InstanceLock(const std::string& name, const std::string& folder) {
  fd_ = OpenLockFile(name, folder);
  if (fd_ < 0) return;
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    alreadyExisted_ = errno == EWOULDBLOCK;
    close(fd_);
    fd_ = -1;
  }
}

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

bool IsInstanceRunning(const std::string& name, const std::string& folder) {
  int fd = OpenLockFile(name, folder);
  if (fd < 0) return false;
  // A shared request fails only against an exclusive holder, so simultaneous probes don't report
  // each other.
  bool running = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return running;
}

}  // namespace platform
