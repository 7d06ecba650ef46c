#pragma once
// What the two send benchmarks share: the tree they send (2,000 small texts
// in 40 folders and twenty 10 MB recordings), the references it is timed
// against (`cp -r`, and `cp -r` followed by `sync`, a copy that is on the
// disk), the peak memory of a child process, and the system-call summary of
// `strace -c` when strace is there; and for every benchmark that runs the
// program, its private folders and a new simulated card.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace bench {

namespace fs = std::filesystem;

// The program's folders under `work`, never the user's: its runtime,
// settings, data and cache; sound silent, questions logged, not shown.
inline void UsePrivateFolders(const fs::path& work) {
  fs::create_directories(work / "run");
  setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("QL_PROMPT_LOG", (work / "prompts.log").c_str(), 1);
}

inline double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline int Run(const std::vector<std::string>& argv, bool quiet = true) {
  platform::ProcessOptions options;
  options.quiet = quiet;
  options.searchPath = true;
  return platform::RunProcess(argv, 3600000, options).value_or(-1);
}

// A new empty simulated card at work/name, the only one attached.
inline std::string NewCard(const std::string& stage, const fs::path& work, const std::string& name) {
  const std::string card = (work / name).string();
  Run({stage + "/qlcard", "detach", "--all"});
  Run({stage + "/qlcard", "create", card, "--capacity", "0"});
  Run({stage + "/qlcard", "attach", card});
  return card;
}

inline bool HaveProgram(const std::string& name) { return Run({"sh", "-c", "command -v " + name}) == 0; }

inline constexpr int kFolders = 40;
inline constexpr int kFilesPerFolder = 50;
inline constexpr int kRecordings = 20;

// 2,000 small texts in 40 folders, and twenty recordings of about 10 MB in
// "Audio" (one real MP3 made with sox and lame, copied).
inline void MakeTree(const fs::path& tree) {
  for (int folder = 0; folder < kFolders; ++folder) {
    fs::path dir = tree / ("Folder" + std::to_string(folder));
    fs::create_directories(dir);
    for (int i = 0; i < kFilesPerFolder; ++i) {
      std::ofstream out(dir / ("note" + std::to_string(i) + ".txt"), std::ios::binary);
      for (int line = 0; line < 20 + (i % 40); ++line) out << "Line " << line << " of a small text file.\n";
    }
  }
  fs::create_directories(tree / "Audio");
  const fs::path wav = tree.parent_path() / "tone.wav";
  const fs::path mp3 = tree / "Audio" / "Recording0.mp3";
  // Ten minutes at 128 kbit/s: about 9.6 MB.
  Run({"sox", "-n", "-r", "22050", "-c", "1", wav.string(), "synth", "600", "sine", "440"});
  Run({"lame", "--quiet", "-b", "128", wav.string(), mp3.string()});
  fs::remove(wav);
  for (int i = 1; i < kRecordings; ++i) fs::copy_file(mp3, tree / "Audio" / ("Recording" + std::to_string(i) + ".mp3"));
}

inline size_t CountFiles(const fs::path& tree) {
  size_t n = 0;
  for (auto& e : fs::recursive_directory_iterator(tree))
    if (e.is_regular_file()) ++n;
  return n;
}

// A large file of `size` bytes: a long book of text for ".txt", else the
// recording repeated, as a long audio book is (a file of garbage would make
// the title reader search all of it for a frame).
inline void WriteLargeFile(const fs::path& path, uint64_t size, const fs::path& recording) {
  std::string block;
  if (path.extension() == ".txt") {
    while (block.size() < (1u << 20)) block += "A line of a very long book, as a user may send one.\n";
  } else {
    std::ifstream in(recording, std::ios::binary);
    block.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::ofstream out(path, std::ios::binary);
  for (uint64_t done = 0; done < size; done += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min<uint64_t>(block.size(), size - done)));
}

struct References {
  double copy = 0;      // cp -r
  double copySync = 0;  // cp -r, then sync
};

// Each measurement is taken this often and the best time kept: the machine
// may be busy with other work.
inline constexpr int kRounds = 3;

// Times both references on the tree, each starting from a clean disk.
inline References TimeReferences(const fs::path& tree, const fs::path& work) {
  References r{1e9, 1e9};
  for (int round = 0; round < kRounds; ++round) {
    Run({"sync"});
    auto start = std::chrono::steady_clock::now();
    Run({"cp", "-r", tree.string(), (work / "copy").string()});
    r.copy = std::min(r.copy, Seconds(start));
    Run({"sync"});
    start = std::chrono::steady_clock::now();
    Run({"cp", "-r", tree.string(), (work / "copy2").string()});
    Run({"sync"});
    r.copySync = std::min(r.copySync, Seconds(start));
    fs::remove_all(work / "copy");
    fs::remove_all(work / "copy2");
    Run({"sync"});
  }
  return r;
}

// `seconds` and the references are the best of kRounds runs.
inline void PrintRatios(const char* what, double seconds, const References& r) {
  std::printf("%-28s %7.2f s | ratio to cp -r %5.2f | ratio to cp -r + sync %5.2f (goal <= 1.3)\n", what, seconds,
              seconds / r.copy, seconds / r.copySync);
  std::printf("%-28s %7.2f s | cp -r + sync %.2f s\n", "reference cp -r", r.copy, r.copySync);
}

// Runs argv as a child and returns its exit code and peak memory in KiB.
inline int RunMeasured(const std::vector<std::string>& argv, long& peakKiB) {
  std::fflush(stdout);  // the child must not print what the parent has not yet
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  peakKiB = usage.ru_maxrss;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The summary of `strace -c -f` written to `file`: calls by system call.
inline std::map<std::string, long> ReadStraceSummary(const fs::path& file) {
  std::map<std::string, long> calls;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    // "% time seconds usecs/call calls [errors] syscall"
    if (f.size() < 5 || f.back() == "total" || f.back() == "syscall") continue;
    try {
      calls[f.back()] = std::stol(f[3]);
    } catch (...) {
    }
  }
  return calls;
}

// Prints the flushes and the calls per file of a traced send.
inline void PrintStrace(const fs::path& summary, size_t files, int foldersMade) {
  std::map<std::string, long> calls = ReadStraceSummary(summary);
  long total = 0;
  for (auto& [name, n] : calls) total += n;
  auto count = [&](const char* name) { return calls.count(name) ? calls[name] : 0L; };
  std::printf("strace -c of the send (%zu files, %d folders made):\n", files, foldersMade);
  std::printf("  flushes: syncfs %ld, fsync %ld, fdatasync %ld, sync %ld (allowed: 1 + one per folder made = %d)\n",
              count("syncfs"), count("fsync"), count("fdatasync"), count("sync"), 1 + foldersMade);
  std::printf("  per file: %.1f calls in all; newfstatat %.1f, openat %.1f, getdents64 %.1f, rename %.1f\n",
              double(total) / files, double(count("newfstatat") + count("stat") + count("lstat")) / files,
              double(count("openat")) / files, double(count("getdents64")) / files, double(count("rename")) / files);
  std::ifstream in(summary);
  std::printf("%s", std::string(std::istreambuf_iterator<char>(in), {}).c_str());
}

}  // namespace bench
