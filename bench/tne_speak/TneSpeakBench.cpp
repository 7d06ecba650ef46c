// Speaks a 100 KB text through TNE the way the program does (pieces of at
// most 512 characters cut after a sentence end), once on TNE's worker
// processes and once all in one process, and through the espeak-ng program
// ("espeak-ng -w"), the named reference; prints the times, their ratios to
// the reference and the lengths of the recordings.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "device/TneLoader.h"
#include "platform/Process.h"

namespace {

std::string MakeText(size_t bytes) {
  const char* sentences[] = {
      "The reader opened the book at the first chapter and began to listen.",
      "Rain fell on the station roof for most of the afternoon!",
      "Would the train arrive before the last light faded over the hills?",
      "Numbers such as 3.14, 42 and 1999 are read as a listener expects.",
      "She wrote the notes by hand, then sent them to the small device in her pocket.",
      "Every chapter ends with a short summary, so that nothing important is missed.",
  };
  std::string text;
  for (size_t i = 0; text.size() < bytes; ++i) {
    text += sentences[i % 6];
    text += (i % 5 == 4) ? "\r\n" : " ";
  }
  text.resize(bytes);
  return text;
}

// Cut after the first ".", "!" or "?" of the piece, else after its last
// space, else the whole piece.
size_t CutOf(const std::string& piece) {
  size_t stop = piece.find_first_of(".!?");
  if (stop != std::string::npos) return stop + 1;
  size_t space = piece.find_last_of(' ');
  if (space != std::string::npos) return space + 1;
  return piece.size();
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Speaks the text through TNE in the program's pieces; the seconds taken, or
// a negative value on failure. `workers` goes to TNE_WORKERS ("0": all in
// this process, "": one worker a core).
double SpeakThroughTne(const device::TneLoader& tne, const std::string& text, const std::string& wav,
                       const char* workers) {
  setenv("TNE_WORKERS", workers, 1);
  auto start = std::chrono::steady_clock::now();
  if (tne.OpenOutput(wav) != TNE_OK) return -1;
  for (size_t done = 0; done < text.size();) {
    std::string piece = text.substr(done, 512);
    size_t cut = CutOf(piece);
    if (tne.Speak(piece.substr(0, cut)) != TNE_OK) return -1;
    done += cut;
  }
  if (tne.CloseOutput() != TNE_OK) return -1;
  return Seconds(std::chrono::steady_clock::now() - start);
}

// The length of a 16-bit mono .wav in seconds, from its size and the rate in
// its header.
double AudioSeconds(const std::string& wav) {
  std::ifstream in(wav, std::ios::binary);
  unsigned char header[44] = {};
  in.read(reinterpret_cast<char*>(header), sizeof header);
  const unsigned rate = header[24] | header[25] << 8 | header[26] << 16 | static_cast<unsigned>(header[27]) << 24;
  if (!in || rate == 0) return 0;
  return static_cast<double>(std::filesystem::file_size(wav) - sizeof header) / 2 / rate;
}

// CPU time of this process and its reaped children (the workers).
double CpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage usage{};
    getrusage(who, &usage);
    total += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6;
    total += usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
  }
  return total;
}

struct Spread {
  std::vector<double> values;
  double Best() const { return *std::min_element(values.begin(), values.end()); }
  double Worst() const { return *std::max_element(values.begin(), values.end()); }
};

}  // namespace

// Usage: bench_tne_speak [rounds]. The machine is shared, so every round
// measures the three ways one after the other and the best round counts.
int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const fs::path work = fs::temp_directory_path() / ("tne-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "config");
  setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);  // the default voice and rate
  const std::string text = MakeText(100 * 1024);
  const std::string textPath = (work / "text.txt").string();
  std::ofstream(textPath, std::ios::binary) << text;

  device::TneLoader tne;
  if (!tne.Load(std::string(QUILLET_STAGE_DIR) + "/common") || tne.Startup() != TNE_OK) {
    std::fprintf(stderr, "TNE could not be loaded or started from the staged tree\n");
    return 1;
  }
  const std::string parallelWav = (work / "tne.wav").string();
  const std::string aloneWav = (work / "tne-alone.wav").string();
  const std::string reference = (work / "espeak.wav").string();
  platform::ProcessOptions options;
  options.searchPath = true;
  options.quiet = true;
  Spread parallel, alone, espeak, ratio, aloneRatio;
  std::printf("text: %zu bytes, %ld cores\n", text.size(), sysconf(_SC_NPROCESSORS_ONLN));
  for (int round = 1; round <= rounds; ++round) {
    double cpuBefore = CpuSeconds();
    auto start = std::chrono::steady_clock::now();
    auto code = platform::RunProcess({"espeak-ng", "-w", reference, "-f", textPath}, 3600 * 1000, options);
    const double espeakSeconds = Seconds(std::chrono::steady_clock::now() - start);
    const double espeakCpu = CpuSeconds() - cpuBefore;
    if (!code || *code != 0) {
      std::fprintf(stderr, "espeak-ng -w failed\n");
      return 1;
    }
    // CPU time against wall time tells whether the machine had cores to
    // spare (it is shared while others build).
    cpuBefore = CpuSeconds();
    const double parallelSeconds = SpeakThroughTne(tne, text, parallelWav, "");
    const double parallelCpu = CpuSeconds() - cpuBefore;
    cpuBefore = CpuSeconds();
    const double aloneSeconds = SpeakThroughTne(tne, text, aloneWav, "0");
    const double aloneCpu = CpuSeconds() - cpuBefore;
    if (parallelSeconds < 0 || aloneSeconds < 0) {
      std::fprintf(stderr, "TNE failed to speak the text\n");
      return 1;
    }
    espeak.values.push_back(espeakSeconds);
    parallel.values.push_back(parallelSeconds);
    alone.values.push_back(aloneSeconds);
    ratio.values.push_back(parallelSeconds / espeakSeconds);
    aloneRatio.values.push_back(aloneSeconds / espeakSeconds);
    std::printf("round %d: espeak-ng -w %.2f s (%.1f CPU s); TNE on workers %.2f s (%.1f CPU s, ratio %.2f);"
                " TNE in one process %.2f s (%.1f CPU s, ratio %.2f)\n",
                round, espeakSeconds, espeakCpu, parallelSeconds, parallelCpu, ratio.values.back(), aloneSeconds,
                aloneCpu, aloneRatio.values.back());
    std::fflush(stdout);
  }
  const double parallelAudio = AudioSeconds(parallelWav);
  const double aloneAudio = AudioSeconds(aloneWav);
  std::printf("speech length: on workers %.1f s, in one process %.1f s, difference %.2f %%; espeak-ng -w %.1f s\n",
              parallelAudio, aloneAudio, 100.0 * (parallelAudio - aloneAudio) / aloneAudio,
              AudioSeconds(reference));
  std::printf("ratio TNE on workers / espeak-ng -w:   best %.2f (rounds %.2f to %.2f)\n", ratio.Best(),
              ratio.Best(), ratio.Worst());
  std::printf("ratio TNE in one process / espeak-ng -w: best %.2f (rounds %.2f to %.2f)\n", aloneRatio.Best(),
              aloneRatio.Best(), aloneRatio.Worst());
  tne.Shutdown();
  fs::remove_all(work);
  return 0;
}
