// Benchmark: DvLink sends a tree of 2,000 small texts in 40 folders and
// twenty 10 MB recordings to a simulated card, ending the batch with one
// DV_ConfirmBatch, against `cp -r` and `cp -r` followed by `sync` of the same
// tree (the references). Then the peak memory of a process that sends one
// 1 GiB recording and one 1 GiB text, and, when strace is there, the system
// calls of the tree's send.
//   dvlink_send                 all of it
//   dvlink_send --small         streams of 128 MiB instead of 1 GiB
// (internal) dvlink_send --send CARD TREE | --stream CARD FILE
#include <cstring>

#include "bench/common/SendBench.h"
#include "device/DeviceBinding.h"

namespace {

using namespace bench;

const std::string kStage = QUILLET_STAGE_DIR;

DvSendOptions Options() {
  DvSendOptions options;
  std::memset(&options, 0, sizeof options);
  options.size = DV_SEND_OPTIONS_SIZE;
  options.key = DV_SEND_OPTIONS_KEY;
  options.sectionsOff = 1;
  return options;
}

bool Bind(device::DeviceBinding& binding) {
  return binding.Load() && binding.Initialize(nullptr, 0) && binding.IsConnected();
}

// Sends the tree below the card's root as the program does: folders made,
// each file sent, one confirmation at the end.
bool SendTree(device::DeviceBinding& binding, const fs::path& tree, bool verify, size_t& files, int& folders) {
  DvSendOptions options = Options();
  const std::string top = "\\" + tree.filename().string();
  if (!binding.MakeFolder(top)) return false;
  ++folders;
  for (const auto& folder : fs::directory_iterator(tree)) {
    const std::string deviceFolder = top + "\\" + folder.path().filename().string();
    if (!binding.MakeFolder(deviceFolder)) return false;
    ++folders;
    for (const auto& file : fs::directory_iterator(folder.path())) {
      const std::string name = file.path().filename().string();
      const std::string target = deviceFolder + "\\" + name;
      const bool audio = file.path().extension() == ".mp3";
      int32_t ok = audio ? binding.SendFileEx(file.path().string(), target, name.c_str(), 0, -1, 0, options)
                         : binding.SendFile(file.path().string(), target, name.c_str(), options, 0);
      if (!ok) return false;
      ++files;
    }
  }
  std::vector<std::string> unconfirmed;
  bool complete = true;
  return binding.ConfirmBatch(verify, unconfirmed, complete) == 1;
}


int ChildSend(const std::string& card, const fs::path& tree) {
  (void)card;
  device::DeviceBinding binding(kStage);
  if (!Bind(binding)) return 2;
  size_t files = 0;
  int folders = 0;
  return SendTree(binding, tree, false, files, folders) ? 0 : 1;
}

int ChildStream(const fs::path& file) {
  device::DeviceBinding binding(kStage);
  if (!Bind(binding)) return 2;
  DvSendOptions options = Options();
  const std::string name = file.filename().string();
  if (!binding.SendFile(file.string(), "\\" + name, name.c_str(), options, 0)) return 1;
  std::vector<std::string> unconfirmed;
  bool complete = true;
  return binding.ConfirmBatch(false, unconfirmed, complete) == 1 ? 0 : 1;
}


}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--send") == 0) return ChildSend(argv[2], argv[3]);
  if (argc == 4 && std::strcmp(argv[1], "--stream") == 0) return ChildStream(argv[3]);
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;

  char pattern[] = "/var/tmp/dvlink-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
  fs::create_directories(work / "run");
  const fs::path tree = work / "tree";
  MakeTree(tree);
  const size_t treeFiles = CountFiles(tree);
  const References refs = TimeReferences(tree, work);

  device::DeviceBinding binding(kStage);
  auto timeSend = [&](bool verify) {
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      const std::string name = "card-" + std::to_string(round);
      NewCard(kStage, work, name);
      if (!Bind(binding)) {
        std::fprintf(stderr, "DvLink could not be loaded or finds no card\n");
        std::exit(1);
      }
      Run({"sync"});
      size_t files = 0;
      int folders = 0;
      auto start = std::chrono::steady_clock::now();
      if (!SendTree(binding, tree, verify, files, folders)) {
        std::fprintf(stderr, "sending the tree failed\n");
        std::exit(1);
      }
      best = std::min(best, Seconds(start));
      binding.Unload();
      fs::remove_all(work / name);
    }
    return best;
  };
  const double send = timeSend(false);
  std::printf("tree: %zu files (%d small texts in %d folders, %d recordings of about 10 MB); best of %d\n", treeFiles,
              kFolders * kFilesPerFolder, kFolders, kRecordings, kRounds);
  PrintRatios("DvLink send + confirm", send, refs);
  const double verified = timeSend(true);
  std::printf("%-28s %7.2f s | ratio to cp -r + sync %5.2f (every copy read back from the card)\n",
              "DvLink send + verify", verified, verified / refs.copySync);

  // Peak memory of one process sending one large file, each kind on its own.
  const uint64_t streamSize = small ? (128ull << 20) : (1ull << 30);
  for (const char* kind : {"mp3", "txt"}) {
    const fs::path big = work / (std::string("big.") + kind);
    WriteLargeFile(big, streamSize, tree / "Audio" / "Recording0.mp3");
    NewCard(kStage, work, std::string("card-") + kind);
    long peak = 0;
    auto start = std::chrono::steady_clock::now();
    int code = RunMeasured({argv[0], "--stream", "-", big.string()}, peak);
    std::printf("one %llu MiB .%s: %.2f s, exit %d, peak memory %.1f MiB (goal <= 64 MiB)\n",
                static_cast<unsigned long long>(streamSize >> 20), kind, Seconds(start), code, peak / 1024.0);
    fs::remove(big);
    fs::remove_all(work / (std::string("card-") + kind));
  }

  if (HaveProgram("strace")) {
    const std::string card = NewCard(kStage, work, "card-strace");
    const fs::path summary = work / "strace.txt";
    Run({"strace", "-c", "-f", "-o", summary.string(), argv[0], "--send", card, tree.string()});
    PrintStrace(summary, treeFiles, kFolders + 2);  // the tree, its folders and "Audio"
  } else {
    std::printf("strace is not installed: no system-call summary\n");
  }
  Run({kStage + "/qlcard", "detach", "--all"});
  fs::remove_all(work);
  return 0;
}
