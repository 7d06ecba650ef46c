// Times `tlr BOOK /qln BASE` on a generated DAISY 3 book of 2,000 navigation
// points (100 SMIL files, 10,000 timed phrases) against `xmllint --noout` on
// the files the navigation request reads (package, NCX, SMIL), and prints
// the ratio. The goal is a ratio of at most 2.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. TimeRun hands it to the child, which so inherits
// this process's environment.
extern char** environ;

namespace {

constexpr int kPoints = 2000;
// Has to divide kPoints evenly, because the number of SMIL files is an integer quotient and a
// remainder would drop points: 2000 / 20 gives 100 files.
constexpr int kPointsPerSmil = 20;
constexpr int kPhrasesPerPoint = 5;
// Odd, so that Median picks a true middle value.
constexpr int kRuns = 7;

// Formats a clip time as h:mm:ss.mmm. The last clip of a SMIL file ends at 100 * 2.345 = 234.5 s:
// whole is 234, the minutes are 3, the seconds 234.5 - 180, giving 0:03:54.500.
std::string Clock(double seconds) {
  char buffer[32];
  int whole = static_cast<int>(seconds);
  std::snprintf(buffer, sizeof buffer, "%d:%02d:%06.3f", whole / 3600, (whole / 60) % 60, seconds - whole / 60 * 60);
  return buffer;
}

// Writes the book; returns the files the navigation request reads.
std::vector<std::string> WriteBook(const std::string& folder) {
  std::filesystem::create_directories(folder);
  // The list becomes xmllint's arguments, so only the XML files go in; the audio files are left
  // out.
  std::vector<std::string> files{folder + "/book.opf", folder + "/book.ncx"};
  std::string manifest, spine, navMap;
  int smilCount = kPoints / kPointsPerSmil;
  for (int s = 0; s < smilCount; ++s) {
    std::string smil = "part" + std::to_string(s) + ".smil";
    std::string audio = "part" + std::to_string(s) + ".mp3";
    std::ofstream(folder + "/" + audio) << "";  // navigation needs the files to exist, not their sound
    manifest += "<item id=\"s" + std::to_string(s) + "\" href=\"" + smil + "\" media-type=\"application/smil\"/>\n";
    spine += "<itemref idref=\"s" + std::to_string(s) + "\"/>\n";
    std::string body;
    // Starts again at zero for each SMIL file, since each one has an audio file of its own.
    double t = 0;
    for (int p = 0; p < kPointsPerSmil; ++p) {
      // Numbers points across the whole book: s = 3, p = 4 gives point 64, with playOrder 65 and
      // the target part3.smil#p64_0.
      int point = s * kPointsPerSmil + p;
      std::string id = std::to_string(point);
      navMap += "<navPoint id=\"n" + id + "\" playOrder=\"" + std::to_string(point + 1) + "\"><navLabel><text>Section " +
                id + " of the generated book</text></navLabel><content src=\"" + smil + "#p" + id + "_0\"/></navPoint>\n";
      for (int ph = 0; ph < kPhrasesPerPoint; ++ph) {
        // The navigation point above links to the id with ph = 0, so both places must build ids
        // the same way.
        std::string pid = "p" + id + "_" + std::to_string(ph);
        body += "<par id=\"" + pid + "\"><text src=\"book.xml#d" + pid + "\"/><audio src=\"" + audio +
                "\" clipBegin=\"" + Clock(t) + "\" clipEnd=\"" + Clock(t + 2.345) + "\"/></par>\n";
        t += 2.345;
      }
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // program reads it.
    std::ofstream(folder + "/" + smil) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                          "<smil xmlns=\"http://www.w3.org/2001/SMIL20/\"><head/><body><seq id=\"root\">\n"
                                       << body << "</seq></body></smil>\n";
    files.push_back(folder + "/" + smil);
  }
  // Written after the loop, which fills manifest, spine and navMap.
  std::ofstream(folder + "/book.opf")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<package xmlns=\"http://openebook.org/namespaces/oeb-package/1.0/\" unique-identifier=\"uid\"><metadata>"
         "<dc-metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:Title>Generated</dc:Title>"
         "<dc:Identifier id=\"uid\">bench-book</dc:Identifier></dc-metadata></metadata>\n"
         "<manifest><item id=\"ncx\" href=\"book.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
      << manifest << "</manifest><spine>\n" << spine << "</spine></package>\n";
  std::ofstream(folder + "/book.ncx")
      << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">"
         "<head><meta name=\"dtb:uid\" content=\"bench-book\"/></head><docTitle><text>Generated</text></docTitle>\n<navMap>\n"
      << navMap << "</navMap></ncx>\n";
  return files;
}

// Runs a program quietly; seconds taken, or a negative value when it failed.
double TimeRun(std::vector<std::string> argv) {
  std::vector<char*> raw;
  // These pointers reach into argv's own strings, so argv must stay unchanged until the spawn.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // The time covers starting the process, its work and the wait for its exit.
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int status = -1;
  // The name is looked up on PATH when it has no slash, as with xmllint.
  bool started = posix_spawnp(&pid, raw[0], &actions, nullptr, raw.data(), environ) == 0;
  if (started) waitpid(pid, &status, 0);
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn, death by a signal and a non-zero exit code all give -1; status is looked at
  // only if the child started.
  return started && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

// Sorts its own copy, so the caller's order stays. The list must not be empty; seven values give
// index 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  char pattern[] = "/tmp/reader-nav-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  std::string root = pattern;
  std::vector<std::string> files = WriteBook(root + "/book");
  std::vector<std::string> tlr{QUILLET_STAGE_DIR "/tlr", root + "/book/book.opf", "/qln", root + "/QLDTBConv"};
  std::vector<std::string> xmllint{"xmllint", "--noout"};
  xmllint.insert(xmllint.end(), files.begin(), files.end());

  std::vector<double> ours, reference;
  // The two programs take turns, so a change in the machine's load tends to touch both.
  for (int run = 0; run < kRuns; ++run) {
    ours.push_back(TimeRun(tlr));
    reference.push_back(TimeRun(xmllint));
    // One failed run ends the benchmark without a ratio. If both failed, the message names tlr.
    if (ours.back() < 0 || reference.back() < 0) {
      std::fprintf(stderr, "reader_nav: %s failed\n", ours.back() < 0 ? "tlr" : "xmllint");
      std::filesystem::remove_all(root);
      return 1;
    }
  }
  double a = Median(ours), b = Median(reference);
  std::printf("reader_nav: %d points, %zu files, median of %d runs\n", kPoints, files.size(), kRuns);
  std::printf("  tlr /qln          %8.1f ms\n", a * 1000);
  std::printf("  xmllint --noout   %8.1f ms\n", b * 1000);
  // Missing the goal shows only in this text; the exit code stays 0.
  std::printf("  ratio %.2f (goal <= 2.00) %s\n", a / b, a / b <= 2.0 ? "ok" : "OVER GOAL");
  std::filesystem::remove_all(root);
  return 0;
}
