// Speaks a 100 KB text through TNE the way the program does (pieces of at
// most 512 characters cut after a sentence end) and through the espeak-ng
// program ("espeak-ng -w"), and prints both times and their ratio.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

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

}  // namespace

int main() {
  namespace fs = std::filesystem;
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
  const std::string ours = (work / "tne.wav").string();
  auto start = std::chrono::steady_clock::now();
  if (tne.OpenOutput(ours) != TNE_OK) return 1;
  for (size_t done = 0; done < text.size();) {
    std::string piece = text.substr(done, 512);
    size_t cut = CutOf(piece);
    if (tne.Speak(piece.substr(0, cut)) != TNE_OK) return 1;
    done += cut;
  }
  tne.CloseOutput();
  const double tneSeconds = Seconds(std::chrono::steady_clock::now() - start);
  tne.Shutdown();

  const std::string reference = (work / "espeak.wav").string();
  platform::ProcessOptions options;
  options.searchPath = true;
  options.quiet = true;
  start = std::chrono::steady_clock::now();
  auto code = platform::RunProcess({"espeak-ng", "-w", reference, "-f", textPath}, 3600 * 1000, options);
  const double espeakSeconds = Seconds(std::chrono::steady_clock::now() - start);
  if (!code || *code != 0) {
    std::fprintf(stderr, "espeak-ng -w failed\n");
    return 1;
  }
  std::printf("text: %zu bytes\n", text.size());
  std::printf("TNE (512-character pieces):  %.2f s, %.1f MB of speech\n", tneSeconds,
              fs::file_size(ours) / 1e6);
  std::printf("espeak-ng -w (whole file):   %.2f s, %.1f MB of speech\n", espeakSeconds,
              fs::file_size(reference) / 1e6);
  std::printf("ratio TNE / espeak-ng -w:    %.2f\n", tneSeconds / espeakSeconds);
  fs::remove_all(work);
  return 0;
}
