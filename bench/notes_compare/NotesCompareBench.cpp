// How comparing note pairs grows with their number. Makes N notes in a PC
// folder and N in a card's NOTES folder (half of them in 10 subfolders), a
// list of their pairs, and times the comparison for N = 10,000 and 20,000
// (best of three, the page cache warm). Prints:
//   - time(20,000) / time(10,000), linear is 2.0, the goal is at most 2.2;
//   - time(20,000) / the time of stat() on each of its 40,000 files once;
//   - file times read per file (1.0: no repeated look-ups per pair).
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "notes/NoteCompare.h"
#include "notes/NoteFiles.h"

namespace fs = std::filesystem;

namespace {

struct Set {
  std::string root;
  notes::NoteSyncList list;
  std::vector<std::string> files;
};

Set Make(const std::string& base, int n) {
  Set s;
  s.root = base + "/card";
  const std::string pc = base + "/pc";
  fs::create_directories(pc);
  for (int i = 0; i < n; ++i) {
    std::string name = "note" + std::to_string(i) + ".txt";
    std::string sub = i % 2 ? "Work" + std::to_string(i % 10) : "";
    fs::create_directories(s.root + "/NOTES/" + sub);
    std::string dev = s.root + "/NOTES/" + (sub.empty() ? "" : sub + "/") + name;
    std::ofstream(pc + "/" + name) << "pc";
    std::ofstream(dev) << "device";
    notes::SetPcFileTime(pc + "/" + name, 1'300'000'000);
    notes::SetPcFileTime(dev, 1'300'000'000 + (i % 3 == 0 ? 600 : 0));
    s.files.push_back(pc + "/" + name);
    s.files.push_back(dev);
    notes::NoteSyncEntry e;
    e.name = name;
    e.pcFolder = pc;
    e.subfolder = sub;
    e.storedTime = e.syncTime = 1'300'000'000;
    s.list.AddOrReplace(e);
  }
  return s;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Best of three comparisons; each on a fresh copy of the list.
double TimeCompare(const Set& s, size_t& timesRead) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    notes::NoteSyncList list = s.list;
    notes::NativeNoteTimes times(s.root);
    auto t0 = std::chrono::steady_clock::now();
    notes::CompareEntries(list, times);
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - t0));
    timesRead = times.TimesRead();
  }
  return best;
}

double TimeStat(const Set& s) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    struct stat st {};
    for (const std::string& f : s.files) stat(f.c_str(), &st);
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - t0));
  }
  return best;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/qlnotesbench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const std::string base = tmpl;
  Set small = Make(base + "/10k", 10'000);
  Set large = Make(base + "/20k", 20'000);
  size_t readSmall = 0, readLarge = 0;
  double tSmall = TimeCompare(small, readSmall);
  double tLarge = TimeCompare(large, readLarge);
  double tStat = TimeStat(large);
  std::printf("compare 10,000 pairs: %.4f s\n", tSmall);
  std::printf("compare 20,000 pairs: %.4f s\n", tLarge);
  std::printf("ratio 20,000 / 10,000: %.2f (linear 2.00, goal <= 2.20)\n", tLarge / tSmall);
  std::printf("ratio against stat() of each of the 40,000 files once: %.2f\n", tLarge / tStat);
  std::printf("file times read per file: %.3f (20,000 pairs, %zu reads for %zu files)\n",
              static_cast<double>(readLarge) / static_cast<double>(large.files.size()), readLarge, large.files.size());
  fs::remove_all(base);
  return 0;
}
