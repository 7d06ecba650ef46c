// Benchmark: sends a tree of 2,000 small text files and a few large audio
// files to a simulated card through DvLink and prints the time against
// `cp -r` of the same tree (reference), then streams one large file and
// prints how much the process's peak memory grew.
//   dvlink_send            the tree, and a 128 MiB stream
//   dvlink_send --large    the tree, and a 1 GiB stream
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "device/DeviceBinding.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

const std::string kStage = QUILLET_STAGE_DIR;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakKiB() {
  rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

bool Run(std::vector<std::string> argv) {
  platform::ProcessOptions options;
  options.quiet = true;
  options.searchPath = true;
  return platform::RunProcess(argv, 600000, options).value_or(-1) == 0;
}

void WriteFile(const fs::path& path, size_t size, char fill) {
  std::ofstream out(path, std::ios::binary);
  std::string block(64 * 1024, fill);
  for (size_t done = 0; done < size; done += block.size())
    out.write(block.data(), static_cast<std::streamsize>(std::min(block.size(), size - done)));
}

// 2,000 small texts in 20 folders and four large audio files.
void MakeTree(const fs::path& tree) {
  for (int folder = 0; folder < 20; ++folder) {
    fs::path dir = tree / ("Folder" + std::to_string(folder));
    fs::create_directories(dir);
    for (int i = 0; i < 100; ++i) {
      std::ofstream out(dir / ("note" + std::to_string(i) + ".txt"), std::ios::binary);
      for (int line = 0; line < 20 + (i % 40); ++line) out << "Line " << line << " of a small text file.\n";
    }
  }
  fs::create_directories(tree / "Audio");
  for (int i = 0; i < 4; ++i) WriteFile(tree / "Audio" / ("track" + std::to_string(i) + ".mp3"), 16u << 20, 'a');
}

DvSendOptions Options() {
  DvSendOptions options;
  std::memset(&options, 0, sizeof options);
  options.size = DV_SEND_OPTIONS_SIZE;
  options.key = DV_SEND_OPTIONS_KEY;
  options.lineOriented = 1;
  options.sectionsOff = 1;
  return options;
}

bool SendTree(device::DeviceBinding& binding, const fs::path& tree, size_t& files) {
  DvSendOptions options = Options();
  for (const auto& folder : fs::directory_iterator(tree)) {
    const std::string deviceFolder = "\\" + folder.path().filename().string();
    if (!binding.MakeFolder(deviceFolder)) return false;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      const std::string name = file.path().filename().string();
      if (!binding.SendFile(file.path().string(), deviceFolder + "\\" + name, name.c_str(), options, 0)) return false;
      ++files;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const bool large = argc > 1 && std::strcmp(argv[1], "--large") == 0;
  char pattern[] = "/tmp/dvlink-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
  fs::create_directories(work / "run");
  const fs::path card = work / "card";
  if (!Run({kStage + "/qlcard", "create", card.string(), "--capacity", "8G"}) ||
      !Run({kStage + "/qlcard", "attach", card.string()})) {
    fprintf(stderr, "qlcard failed\n");
    return 1;
  }
  device::DeviceBinding binding(kStage);
  if (!binding.Load() || !binding.Initialize(nullptr, 0) || !binding.IsConnected()) {
    fprintf(stderr, "DvLink could not be loaded or finds no card\n");
    return 1;
  }

  // A large file streamed: the peak memory must not grow with its size.
  const size_t streamSize = large ? (1ull << 30) : (128ull << 20);
  const fs::path big = work / "big.mp3";
  WriteFile(big, streamSize, 'b');
  const long before = PeakKiB();
  DvSendOptions options = Options();
  auto start = std::chrono::steady_clock::now();
  if (!binding.SendFile(big.string(), "\\big.mp3", "Big", options, 0)) {
    fprintf(stderr, "streaming failed\n");
    return 1;
  }
  const double streamSeconds = Seconds(start);
  printf("stream %zu MiB: %.2f s, peak memory %ld KiB before, %ld KiB after (grew %ld KiB)\n",
         streamSize >> 20, streamSeconds, before, PeakKiB(), PeakKiB() - before);
  binding.RemoveFile("\\big.mp3");
  fs::remove(big);

  const fs::path tree = work / "tree";
  MakeTree(tree);
  Run({"sync"});
  start = std::chrono::steady_clock::now();
  if (!Run({"cp", "-r", tree.string(), (work / "copy").string()})) return 1;
  const double copySeconds = Seconds(start);
  // A second reference that also waits until the copy is on the disk, as
  // every DvLink send does.
  start = std::chrono::steady_clock::now();
  if (!Run({"cp", "-r", tree.string(), (work / "copy2").string()}) || !Run({"sync", "-f", (work / "copy2").string()}))
    return 1;
  const double syncedSeconds = Seconds(start);
  start = std::chrono::steady_clock::now();
  size_t files = 0;
  if (!SendTree(binding, tree, files)) {
    fprintf(stderr, "sending the tree failed\n");
    return 1;
  }
  const double sendSeconds = Seconds(start);
  printf("tree of %zu files: DvLink %.2f s, cp -r %.2f s, ratio %.2f (DvLink / cp -r; DvLink flushes every file)\n",
         files, sendSeconds, copySeconds, sendSeconds / copySeconds);
  printf("against cp -r followed by sync: %.2f s, ratio %.2f\n", syncedSeconds, sendSeconds / syncedSeconds);

  Run({kStage + "/qlcard", "detach", card.string()});
  fs::remove_all(work);
  return 0;
}
