/*
 * Checks that a named lock in a folder has one holder at a time and is free again once that holder
 * is destroyed. The question is put both from this process and from a forked one.
 */
#include "platform/SingleInstance.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

// Whether another process finds the lock taken.
bool SeenByAnotherProcess(const std::string& folder) {
  pid_t pid = fork();
  if (pid == 0) {
    platform::InstanceLock lock("test-name", folder);
    // The answer travels in the exit code, 1 for taken. _exit ends the child without running exit
    // handlers or the destructors of objects copied from the parent, such as the temporary folder.
    _exit(lock.AlreadyExisted() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WEXITSTATUS(status) == 1;
}

TEST(InstanceLockTest, TheFirstHolderIsTheOnlyOneUntilItEnds) {
  TempDir dir;
  EXPECT_FALSE(platform::IsInstanceRunning("test-name", dir.Path()));
  {
    platform::InstanceLock first("test-name", dir.Path());
    EXPECT_FALSE(first.AlreadyExisted());
    EXPECT_TRUE(SeenByAnotherProcess(dir.Path()));
    EXPECT_TRUE(platform::IsInstanceRunning("test-name", dir.Path()));
  }
  EXPECT_FALSE(SeenByAnotherProcess(dir.Path())) << "the lock goes with its holder";
}

}  // namespace
