// Benchmark: the program ql sends a tree of 2,000 small text files and a few
// large audio files to a simulated card from the command line
// (`ql /q /noprogress TREE`), against `cp -r` of the same tree (reference)
// and against `cp -r` followed by `sync` (a copy that is on the disk).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

const std::string kStage = QUILLET_STAGE_DIR;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Run(const std::vector<std::string>& argv) {
  platform::ProcessOptions options;
  options.quiet = true;
  options.searchPath = true;
  return platform::RunProcess(argv, 1800000, options).value_or(-1);
}

void MakeTree(const fs::path& tree) {
  for (int folder = 0; folder < 20; ++folder) {
    fs::path dir = tree / ("Folder" + std::to_string(folder));
    fs::create_directories(dir);
    for (int i = 0; i < 100; ++i) {
      std::ofstream out(dir / ("note" + std::to_string(i) + ".txt"), std::ios::binary);
      for (int line = 0; line < 20 + (i % 40); ++line) out << "Line " << line << " of a small text file.\n";
    }
  }
  // Four real recordings of five minutes (about 4.8 MB each), as a user sends them.
  fs::path wav = tree.parent_path() / "tone.wav";
  Run({"sox", "-n", "-r", "22050", "-c", "1", wav.string(), "synth", "300", "sine", "440"});
  fs::path mp3 = tree / "Large0.mp3";
  Run({"lame", "--quiet", "-b", "128", wav.string(), mp3.string()});
  fs::remove(wav);
  for (int i = 1; i < 4; ++i) fs::copy_file(mp3, tree / ("Large" + std::to_string(i) + ".mp3"));
}

}  // namespace

int main() {
  fs::path work = fs::temp_directory_path() / ("ql-send-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "run");
  setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("QL_PROMPT_LOG", (work / "prompts.log").c_str(), 1);
  // The sounds play in real time (one after every file): the benchmark
  // measures the transfer, so they are off, as a user may set them.
  fs::create_directories(work / "config/OVR/Quillet Transfer");
  std::ofstream(work / "config/OVR/Quillet Transfer/settings.ini") << "[Settings]\nSounds=0\n";
  fs::path tree = work / "tree";
  MakeTree(tree);

  auto start = std::chrono::steady_clock::now();
  Run({"cp", "-r", tree.string(), (work / "copy").string()});
  double copy = Seconds(start);
  start = std::chrono::steady_clock::now();
  Run({"cp", "-r", tree.string(), (work / "copy2").string()});
  Run({"sync"});
  double copySync = Seconds(start);

  std::string card = (work / "card").string();
  Run({kStage + "/qlcard", "create", card, "--capacity", "1G"});
  Run({kStage + "/qlcard", "attach", card});
  start = std::chrono::steady_clock::now();
  int code = Run({kStage + "/ql", "/q", "/noprogress", tree.string()});
  double send = Seconds(start);

  std::printf("ql /q /noprogress of 2,000 small and 4 large files: %.2f s (exit code %d)\n", send, code);
  std::printf("reference cp -r: %.2f s; cp -r then sync: %.2f s\n", copy, copySync);
  std::printf("ratio to cp -r: %.1f; ratio to cp -r and sync: %.1f (goal 1.3)\n", send / copy, send / copySync);
  fs::remove_all(work);
  return code == 0 ? 0 : 1;
}
