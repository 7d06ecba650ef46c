// The staged program folder is laid out like an installation and every
// program and component in it carries the product version (the reader, a
// program of its own, its own version).
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/ProgramUtilities.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

// A file that is unreadable or shorter than four bytes leaves zeros in magic and so counts as no
// ELF file.
bool IsElf(const fs::path& p) {
  char magic[4] = {};
  std::ifstream(p, std::ios::binary).read(magic, 4);
  return magic[0] == 0x7f && magic[1] == 'E' && magic[2] == 'L' && magic[3] == 'F';
}

// Libraries, modules and programs are all found by their first bytes, not by name, so a newly
// staged binary is checked without being listed here.
TEST(StagingTest, EveryStagedBinaryCarriesTheProductVersion) {
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(QUILLET_STAGE_DIR)) {
    if (!entry.is_regular_file() || !IsElf(entry.path())) continue;
    core::FileVersion v;
    ASSERT_TRUE(core::ProgramUtilities::ReadFileVersion(entry.path().string(), v)) << entry.path();
    const bool reader = entry.path().filename() == "tlr";
    EXPECT_EQ(core::ProgramUtilities::FormatVersion(v), reader ? "1.0.6.0" : "1.0.0.0") << entry.path();
    ++checked;
  }
  // Without this count a stage folder holding no ELF file would pass with nothing compared.
  EXPECT_GT(checked, 0);
}

TEST(StagingTest, TheProgramReportsItsVersionText) {
  core::ProgramUtilities staged(std::string(QUILLET_STAGE_DIR) + "/ql");
  EXPECT_EQ(staged.GetVersionText(), "Quillet Transfer version 1.0.0.0");
}

TEST(StagingTest, TheProgramFolderHoldsWhatAnInstallationHolds) {
  const std::string stage = QUILLET_STAGE_DIR;
  // C5.wav and c5.wav are two entries on purpose of the check: on a case-sensitive file system
  // each name needs a file of its own.
  const char* files[] = {
      "ql", "qlwindow.so", "qll", "qlcard", "tlr", "DvLink.so", "ql_doc.htm", "ql_doc.txt", "sections.ini",
      "common/ovr/bin/tne.so", "common/ovr/bin/tne-worker", "common/ovr/bin/murmex.so", "common/ovr/bin/qbx.so",
      "common/ovr/bin/qbxusrev.bin",
      "common/ovr/bin/qlupdate.so", "common/ovr/bin/update.ini", "common/installed/Tomeline Reader.ini",
      "Sounds/C5.wav", "Sounds/D5.wav", "Sounds/E5.wav", "Sounds/F5.wav", "Sounds/G5.wav", "Sounds/A5.wav",
      "Sounds/B5.wav", "Sounds/C6.wav", "Sounds/tube.wav", "Sounds/sus4.wav", "Sounds/Safe.wav", "Sounds/Connected.wav",
      "Sounds/Disconnected.wav", "Sounds/idle.wav", "Sounds/c5.wav",
  };
  // EXPECT goes on after a failure, so one run names every absent file.
  for (const char* f : files) EXPECT_TRUE(fs::is_regular_file(stage + "/" + f)) << f;
  core::ProgramUtilities staged(stage + "/ql");
  EXPECT_EQ(staged.GetReaderPath(), stage + "/tlr") << "the staged reader is found through its install record";
}

TEST(StagingTest, TheProgramLoadsTheToolkitOnlyThroughItsWindowModule) {
  // A send from a script starts in milliseconds because the program itself
  // needs no toolkit; its windows come with the module.
  const std::string stage = QUILLET_STAGE_DIR;
  // The process id in the name keeps test runs at the same time from overwriting each other's
  // listing.
  const fs::path listing = fs::temp_directory_path() / ("staging-ldd-" + std::to_string(getpid()));
  const struct {
    const char* file;
    bool toolkit;
  } cases[] = {{"ql", false}, {"qlwindow.so", true}};
  // Both toolkit names are held to the same flag: ql must show neither libgtk-3 nor libwx_, and
  // qlwindow.so must show both.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    platform::ProcessOptions options;
    options.searchPath = true;
    options.outputFile = listing.string();
    // A run that yields no exit code becomes -1 and fails here, before an old or empty listing is
    // read.
    ASSERT_EQ(platform::RunProcess({"ldd", stage + "/" + c.file}, 30000, options).value_or(-1), 0);
    std::ifstream in(listing);
    const std::string libraries((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(libraries.find("libgtk-3") != std::string::npos, c.toolkit) << libraries;
    EXPECT_EQ(libraries.find("libwx_") != std::string::npos, c.toolkit) << libraries;
    // ldd can exit with 0 although a library is unresolved, so its output is searched as well.
    EXPECT_EQ(libraries.find("not found"), std::string::npos) << libraries;
  }
  fs::remove(listing);
}

}  // namespace
