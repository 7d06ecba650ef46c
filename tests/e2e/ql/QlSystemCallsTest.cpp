// What a command-line send of a tree asks of the system, counted with strace
// (skipped where strace is not installed): the card is flushed once for the
// batch (and at most once more for each folder made), and each further file
// costs a small, fixed number of file-system calls, however many files the
// folder holds.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "QlRun.h"

using e2e::QlSandbox;

namespace {

bool HaveStrace() {
  platform::ProcessOptions options;
  options.quiet = true;
  options.searchPath = true;
  return platform::RunProcess({"sh", "-c", "command -v strace"}, 10000, options).value_or(1) == 0;
}

// Runs ql under strace with `straceArgs`; the trace's text.
std::string TraceSend(QlSandbox& box, const std::vector<std::string>& straceArgs, const std::string& tree) {
  const std::string trace = box.Dir() / "trace.txt";
  std::filesystem::remove(trace);
  std::vector<std::string> argv{"strace", "-f", "-o", trace};
  argv.insert(argv.end(), straceArgs.begin(), straceArgs.end());
  argv.insert(argv.end(), {QUILLET_STAGE_DIR "/ql", "/q", "/noprogress", tree});
  platform::ProcessOptions options;
  options.quiet = true;
  options.searchPath = true;
  EXPECT_EQ(platform::RunProcess(argv, 120000, options).value_or(-1), 0) << box.Log();
  return testing_support::TempDir::Read(trace);
}

// The calls of a `strace -c` summary, by name.
std::map<std::string, long> Summary(const std::string& text) {
  std::map<std::string, long> calls;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    if (f.size() < 5 || f.back() == "total" || f.back() == "syscall") continue;
    try {
      calls[f.back()] = std::stol(f[3]);
    } catch (...) {
    }
  }
  return calls;
}

// The calls that work on files and folders: what a send costs per file.
// Waiting, signals and memory are left out, as they follow the run's time.
long FileSystemCalls(const std::map<std::string, long>& calls) {
  static const char* const kNames[] = {"newfstatat", "stat",     "lstat",   "fstat",   "statx",    "openat",
                                       "open",       "close",    "read",    "pread64", "write",    "pwrite64",
                                       "getdents64", "rename",   "renameat", "renameat2", "unlink", "unlinkat",
                                       "mkdir",      "mkdirat",  "statfs",  "fstatfs", "lseek",    "copy_file_range",
                                       "readlink",   "access",   "faccessat2", "ftruncate", "fsync", "fdatasync",
                                       "syncfs",     "sync"};
  long n = 0;
  for (const char* name : kNames)
    if (auto it = calls.find(name); it != calls.end()) n += it->second;
  return n;
}

TEST(QlSystemCallsTest, ASendOfATreeFlushesTheCardOnce) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  // The send as a script runs it, with no display and sounds off: a
  // window's drawing and the sounds are not the send's own cost.
  e2e::UnsetEnv noDisplay("DISPLAY");
  QlSandbox box;
  box.Dir().Write("config/OVR/Quillet Transfer/settings.ini", "[Settings]\nSounds=0\n");
  std::string card = box.AttachCard();
  for (int folder = 0; folder < 3; ++folder)
    for (int i = 0; i < 5; ++i)
      box.Dir().Write("pc/tree/F" + std::to_string(folder) + "/n" + std::to_string(i) + ".txt", "a note\n");
  // -y names the file behind each descriptor, so flushes of the card are told
  // from those of the program's own settings.
  const std::string trace =
      TraceSend(box, {"-y", "-e", "trace=fsync,fdatasync,syncfs,sync,sync_file_range"}, box.Dir() / "pc/tree");
  std::istringstream lines(trace);
  std::string line;
  int cardFlushes = 0;
  while (std::getline(lines, line)) {
    if (line.find("(") == std::string::npos || line.find("resumed") != std::string::npos) continue;
    if (line.find(" sync(") != std::string::npos || line.find("<" + card) != std::string::npos) ++cardFlushes;
  }
  const int foldersMade = 4;  // the tree and its three folders
  EXPECT_GE(cardFlushes, 1) << "the batch must be flushed before it is called safe\n" << trace;
  EXPECT_LE(cardFlushes, 1 + foldersMade) << trace;
  EXPECT_TRUE(std::filesystem::exists(card + "/tree/F2/n4.txt"));
}

TEST(QlSystemCallsTest, EachFurtherFileCostsAFewCallsHoweverFullItsFolder) {
  if (!HaveStrace()) GTEST_SKIP() << "strace is not installed";
  // A note costs a little more than a document: it is given its PC time on
  // the card and recorded for note synchronisation.
  const struct {
    const char* folder;
    double bound;
  } cases[] = {{"Docs", 26.0}, {"Notes", 46.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    // The send as a script runs it, with no display and sounds off: a
    // window's drawing and the sounds are not the send's own cost.
    e2e::UnsetEnv noDisplay("DISPLAY");
    QlSandbox box;
    box.Dir().Write("config/OVR/Quillet Transfer/settings.ini", "[Settings]\nSounds=0\n");
    // The same folder with one file and with many: the difference is what the
    // files beyond the first cost, without the program's start and end.
    constexpr int kMany = 150;
    const std::string folder = c.folder;
    box.Dir().Write("pc/one/" + folder + "/n0.txt", "Line one of a note.\nLine two.\n");
    for (int i = 0; i < kMany; ++i)
      box.Dir().Write("pc/many/" + folder + "/n" + std::to_string(i) + ".txt", "Line one of a note.\nLine two.\n");
    box.AttachCard();
    const std::map<std::string, long> one = Summary(TraceSend(box, {"-c"}, box.Dir() / ("pc/one/" + folder)));
    testing_support::QlCard({"detach", "--all"});
    box.AttachCard();
    const std::map<std::string, long> many = Summary(TraceSend(box, {"-c"}, box.Dir() / ("pc/many/" + folder)));
    testing_support::QlCard({"detach", "--all"});
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(many.empty());
    const double perFile = double(FileSystemCalls(many) - FileSystemCalls(one)) / (kMany - 1);
    auto count = [](const std::map<std::string, long>& calls, const char* name) {
      auto it = calls.find(name);
      return it == calls.end() ? 0L : it->second;
    };
    const double listingsPerFile = double(count(many, "getdents64") - count(one, "getdents64")) / (kMany - 1);
    const double flushesPerFile = double(count(many, "fdatasync") + count(many, "fsync") - count(one, "fdatasync") -
                                         count(one, "fsync")) / (kMany - 1);
    // Today about 21 for a document and 41 for a note; a file that lists its
    // folder again, rereads a setting or flushes on its own shows here long
    // before a user waits for it.
    EXPECT_LE(perFile, c.bound) << "file-system calls per further file";
    EXPECT_LT(listingsPerFile, 0.5) << "the folder is listed once, not for every new name";
    EXPECT_LT(flushesPerFile, 0.5) << "the batch is flushed once, not every file";
  }
}

}  // namespace
