// Benchmark: ql sending hostile inputs from the command line
// (`ql /q /noprogress FILE`, sounds off) to a simulated card, each run in a
// child whose peak memory is measured; the goal is below 256 MiB for every
// one. Each line says the exit code and what the card holds, so a document
// cut short shows as well: a page of 400 unclosed <font> tags, text runs of
// more than 10,000,000 bytes (HTML and RTF), a Word document nested 150 deep,
// single-line RTF of 42 MB and 210 MB, a Word package of under 1 MB that
// unpacks to 400 MB, and a one-line settings file of 100 MB.
//   hostile_bench            all of it
//   hostile_bench --small    without the 210 MB RTF
#include <cstring>
#include <functional>

#include "bench/common/SendBench.h"
#include "support/DocumentFixtures.h"

namespace {

using namespace bench;

const std::string kStage = QUILLET_STAGE_DIR;
constexpr double kGoalMiB = 256;


void WriteFile(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file of `size` bytes: `head`, then `fill` repeated, then `tail`.
void WriteRepeated(const fs::path& path, const std::string& head, char fill, uint64_t size, const std::string& tail) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  const std::string piece(1 << 20, fill);
  for (uint64_t left = size; left > 0;) {
    const uint64_t n = std::min<uint64_t>(left, piece.size());
    out.write(piece.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
  out << tail;
}

// What the card holds: the names and sizes of its files, without its own.
std::string CardContents(const std::string& card) {
  std::string text;
  for (const auto& entry : fs::recursive_directory_iterator(card)) {
    const std::string relative = fs::relative(entry.path(), card).string();
    if (relative.rfind(".quillet", 0) == 0 || !entry.is_regular_file()) continue;
    text += (text.empty() ? "" : ", ") + relative + " " + std::to_string(entry.file_size());
  }
  return text.empty() ? "nothing" : text;
}

struct Input {
  std::string name;
  std::function<void(const fs::path&)> make;
  bool settings = false;  // the file is the settings file; a small text is sent
};

}  // namespace

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  char pattern[] = "/var/tmp/ql-hostile-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const fs::path work = pattern;
  UsePrivateFolders(work);
  const fs::path settings = work / "config/OVR/Quillet Transfer/settings.ini";
  fs::create_directories(settings.parent_path());

  std::vector<Input> inputs = {
      {"page-400-unclosed-font.html",
       [](const fs::path& p) {
         std::string html = "<html><body>";
         for (int i = 0; i < 400; ++i) html += "<font>Line " + std::to_string(i) + "<br>\n";
         WriteFile(p, html + "</body></html>");
       }},
      {"run-10000100.html", [](const fs::path& p) { WriteRepeated(p, "<html><body><p>", 'x', 10'000'100, "</p></body></html>"); }},
      {"run-10000100.rtf", [](const fs::path& p) { WriteRepeated(p, "{\\rtf1\\ansi ", 'x', 10'000'100, "}"); }},
      {"nested-150.docx",
       [](const fs::path& p) {
         std::string open, close;
         for (int i = 0; i < 150; ++i) open += "<w:sdt><w:sdtContent>", close += "</w:sdtContent></w:sdt>";
         testing_support::WriteDocx(p, testing_support::WordDocumentXml(
                                           open + "<w:p><w:r><w:t>deep paragraph</w:t></w:r></w:p>" + close));
       }},
      {"one-line-42MB.rtf", [](const fs::path& p) { WriteRepeated(p, "{\\rtf1\\ansi ", 'w', 42'000'000, "}"); }},
      {"one-line-210MB.rtf", [](const fs::path& p) { WriteRepeated(p, "{\\rtf1\\ansi ", 'w', 210'000'000, "}"); }},
      {"unpacks-to-400MB.docx",
       [](const fs::path& p) {
         std::string body = "<w:p><w:r><w:t>" + std::string(400'000'000, 'a') + "</w:t></w:r></w:p>";
         testing_support::WriteDocx(p, testing_support::WordDocumentXml(body));
       }},
      {"settings.ini of 100 MB on one line",
       [&settings](const fs::path&) { WriteRepeated(settings, "[Settings]\nSounds=0\n", 'j', 100'000'000, "\n"); },
       true},
  };
  std::printf("%-36s %6s %10s %7s  %s\n", "input", "exit", "peak MiB", "ratio", "on the card");
  int worst = 0;
  for (const Input& input : inputs) {
    if (small && input.name == "one-line-210MB.rtf") continue;
    WriteFile(settings, "[Settings]\nSounds=0\n");
    const fs::path file = work / (input.settings ? "small.txt" : input.name);
    if (input.settings) WriteFile(file, "a small text\n");
    input.make(file);  // everything it held is freed before the child starts
    const std::string card = NewCard(kStage, work, "card");
    long peakKiB = 0;
    const int code = RunMeasured({kStage + "/ql", "/q", "/noprogress", file.string()}, peakKiB);
    const double mib = peakKiB / 1024.0;
    std::printf("%-36s %6d %10.1f %7.2f  %s\n", input.name.c_str(), code, mib, mib / kGoalMiB,
                CardContents(card).c_str());
    if (mib > kGoalMiB) worst = 1;
    fs::remove(file);
    fs::remove_all(card);
  }
  std::printf("ratio: peak memory / %.0f MiB (goal < 1 for every input)\n", kGoalMiB);
  Run({kStage + "/qlcard", "detach", "--all"});
  fs::remove_all(work);
  return worst;
}
