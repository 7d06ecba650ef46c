// Benchmark: the program ql sends a tree of 2,000 small texts in 40 folders
// and twenty 10 MB recordings to a simulated card from the command line
// (`ql /q /noprogress TREE`, sounds off, as a user may set them), against
// `cp -r` of the same tree and `cp -r` followed by `sync` (a copy that is on
// the disk, as ql's is when it ends). Then the peak memory of ql sending one
// 1 GiB recording and one 1 GiB text, and, when strace is there, the system
// calls of the tree's send.
//   ql_send_bench            all of it
//   ql_send_bench --small    streams of 128 MiB instead of 1 GiB
#include <cstring>

#include "bench/common/SendBench.h"

namespace {

using namespace bench;

const std::string kStage = QUILLET_STAGE_DIR;



}  // namespace

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  char pattern[] = "/var/tmp/ql-send-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  UsePrivateFolders(work);
  fs::create_directories(work / "config/OVR/Quillet Transfer");
  std::ofstream(work / "config/OVR/Quillet Transfer/settings.ini") << "[Settings]\nSounds=0\n";
  const fs::path tree = work / "tree";
  MakeTree(tree);
  const size_t files = CountFiles(tree);
  const References refs = TimeReferences(tree, work);

  auto timeSend = [&](const std::vector<std::string>& switches, int& code) {
    double best = 1e9;
    for (int round = 0; round < kRounds; ++round) {
      const std::string name = "card-" + std::to_string(round);
      NewCard(kStage, work, name);
      Run({"sync"});
      std::vector<std::string> argv{kStage + "/ql"};
      argv.insert(argv.end(), switches.begin(), switches.end());
      argv.push_back(tree.string());
      auto start = std::chrono::steady_clock::now();
      code = std::max(code, Run(argv));
      best = std::min(best, Seconds(start));
      fs::remove_all(work / name);
    }
    return best;
  };
  int code = 0, verifyCode = 0;
  const double send = timeSend({"/q", "/noprogress"}, code);
  std::printf("tree: %zu files (%d small texts in %d folders, %d recordings of about 10 MB); best of %d; exit code %d\n",
              files, kFolders * kFilesPerFolder, kFolders, kRecordings, kRounds, code);
  PrintRatios("ql /q /noprogress TREE", send, refs);
  const double verified = timeSend({"/q", "/noprogress", "/verify"}, verifyCode);
  std::printf("%-28s %7.2f s | ratio to cp -r + sync %5.2f (every copy read back; exit code %d)\n",
              "ql /q /noprogress /verify", verified, verified / refs.copySync, verifyCode);

  // The fixed cost of a send: one small text, against `cp` + `sync` of it.
  // What ql spends before and after the copy (start, the device library,
  // the batch's flush) is the difference.
  {
    const fs::path one = work / "one.txt";
    std::ofstream(one) << "A short note.\n";
    double quiet = 1e9, copy = 1e9;
    int oneCode = 0;
    for (int round = 0; round < 10; ++round) {
      const std::string name = "card-one-" + std::to_string(round);
      NewCard(kStage, work, name);
      Run({"sync"});
      auto start = std::chrono::steady_clock::now();
      oneCode = std::max(oneCode, Run({kStage + "/ql", "/q", "/noprogress", one.string()}));
      quiet = std::min(quiet, Seconds(start));
      start = std::chrono::steady_clock::now();
      Run({"cp", one.string(), (work / name / "copy.txt").string()});
      Run({"sync"});
      copy = std::min(copy, Seconds(start));
      fs::remove_all(work / name);
    }
    std::printf("ql /q /noprogress one.txt    %7.1f ms | cp + sync %5.1f ms | ratio %5.2f | fixed cost %5.1f ms "
                "(goal <= 30 ms; exit code %d)\n",
                quiet * 1000, copy * 1000, quiet / copy, (quiet - copy) * 1000, oneCode);
  }

  const uint64_t streamSize = small ? (128ull << 20) : (1ull << 30);
  for (const char* kind : {"mp3", "txt"}) {
    const fs::path big = work / (std::string("big.") + kind);
    WriteLargeFile(big, streamSize, tree / "Audio" / "Recording0.mp3");
    NewCard(kStage, work, std::string("card-") + kind);
    long peak = 0;
    auto start = std::chrono::steady_clock::now();
    int streamCode = RunMeasured({kStage + "/ql", "/q", "/noprogress", big.string()}, peak);
    std::printf("ql sending one %llu MiB .%s: %.2f s, exit %d, peak memory %.1f MiB (goal <= 64 MiB)\n",
                static_cast<unsigned long long>(streamSize >> 20), kind, Seconds(start), streamCode, peak / 1024.0);
    fs::remove(big);
    fs::remove_all(work / (std::string("card-") + kind));
  }

  if (HaveProgram("strace")) {
    NewCard(kStage, work, "card-strace");
    const fs::path summary = work / "strace.txt";
    Run({"strace", "-c", "-f", "-o", summary.string(), kStage + "/ql", "/q", "/noprogress", tree.string()});
    PrintStrace(summary, files, kFolders + 2);  // the tree, its folders and "Audio"
  } else {
    std::printf("strace is not installed: no system-call summary\n");
  }
  Run({kStage + "/qlcard", "detach", "--all"});
  fs::remove_all(work);
  return code == 0 ? 0 : 1;
}
