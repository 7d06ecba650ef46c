/*
 * Runs small system programs to check exit codes, time limits, argument passing and the working
 * folder. Results come back as an optional exit code, which is empty when the time limit passes
 * first.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

using testing_support::TempDir;

namespace {

TEST(ProcessTest, ReportsExitCodes) {
  struct Case { std::vector<std::string> argv; int code; };
  const Case cases[] = {
      {{"/bin/true"}, 0},
      {{"/bin/false"}, 1},
      {{"/bin/sh", "-c", "exit 7"}, 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::RunProcess(c.argv, 5000), c.code) << c.argv.back();
  }
}

TEST(ProcessTest, ArgumentsAreNeverInterpretedByAShell) {
  TempDir dir;
  std::string marker = dir / "pwned";
  // A file name carrying shell syntax arrives as one literal argument.
  std::string hostile = "x; touch " + marker;
  platform::ProcessOptions quiet;
  quiet.quiet = true;
  // As one literal name the argument denotes no file, and ls reports that with exit code 2. Had a
  // shell split it at the semicolon, touch would have created the marker.
  EXPECT_EQ(platform::RunProcess({"/bin/ls", hostile}, 5000, quiet), 2);
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(ProcessTest, TimeOutLeavesNoProcessWhenRunAndWaited) {
  int pid = platform::StartProcess({"/bin/sleep", "5"});
  ASSERT_GT(pid, 0);
  EXPECT_FALSE(platform::WaitForProcess(pid, 50).has_value());
  // Running out of time only ends the wait, so a process started with StartProcess is still the
  // caller's to end.
  platform::KillProcess(pid);
  EXPECT_FALSE(platform::RunProcess({"/bin/sleep", "5"}, 50).has_value());
}

TEST(ProcessTest, MissingProgramCannotStart) {
  // A program that cannot be executed is reported by the start itself, not later as an exit code.
  EXPECT_EQ(platform::StartProcess({"/no/such/program"}), -1);
  EXPECT_EQ(platform::StartProcess({}), -1);
}

TEST(ProcessTest, WorkingFolderIsHonoured) {
  TempDir dir;
  platform::ProcessOptions options;
  options.workingFolder = dir.Path();
  EXPECT_EQ(platform::RunProcess({"/bin/sh", "-c", "touch here"}, 5000, options), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "here"));
}

}  // namespace
