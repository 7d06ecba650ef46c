// Every program of the product answers --help and --version before anything
// else: the text on standard output, nothing on standard error, exit 0, and
// nothing done (no card made, no watcher started, no settings written), also
// when the request follows a command. ql's usage names every switch, and so
// does its man page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QuilletVersion.h"
#include "platform/Process.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

struct Answer {
  std::optional<int> code;
  std::string out, err;
};

// Runs the program in `dir` with its own XDG folders there, keeping its
// standard output and error apart.
Answer RunProgramIn(const TempDir& dir, const std::vector<std::string>& argv) {
  std::vector<std::string> shell{"/bin/sh", "-c", "\"$0\" \"$@\" >\"$QL_TEST_OUT\" 2>\"$QL_TEST_ERR\""};
  shell.insert(shell.end(), argv.begin(), argv.end());
  platform::ProcessOptions options;
  options.workingFolder = dir / "cwd";
  Answer a;
  a.code = platform::RunProcess(shell, 20000, options);
  a.out = TempDir::Read(dir / "out.txt");
  a.err = TempDir::Read(dir / "err.txt");
  return a;
}

std::string Program(const std::string& name) {
  return name == "qlfeed" ? std::string(QLFEED_PATH) : std::string(QUILLET_STAGE_DIR) + "/" + name;
}

TEST(ProgramInfo, HelpAndVersionAnswerAndDoNothingElse) {
  struct Case {
    std::vector<std::string> args;  // after the program
    const char* expected;           // in the output
  };
  const struct {
    const char* program;
    std::vector<Case> cases;
  } programs[] = {
      {"ql", {{{"--help"}, "/verify"}, {{"-h"}, "/noprogress"}, {{"/q", "--help"}, "/qlfolder"},
              {{"--version"}, "Quillet Transfer (ql) " QUILLET_VERSION_TEXT}}},
      {"qll", {{{"--help"}, "Usage: qll"}, {{"--version"}, "Quillet Launcher (qll) " QUILLET_VERSION_TEXT}}},
      {"qlcard", {{{"--help"}, "qlcard create DIR"}, {{"create", "--help"}, "qlcard attach DIR"},
                  {{"create", "newcard", "--version"}, QUILLET_VERSION_TEXT}}},
      {"tlr", {{{"--help"}, "tlr --help"}, {{"--version"}, "Tomeline Reader version"}}},
      {"qlfeed", {{{"--help"}, "qlfeed sign SECRETKEY FEEDDIR"}, {{"keygen", "--help"}, "qlfeed keygen"},
                  {{"--version"}, QUILLET_VERSION_TEXT}}},
  };
  for (const auto& p : programs) {
    for (const Case& c : p.cases) {
      SCOPED_TRACE(std::string(p.program) + " " + c.args.back());
      TempDir dir;
      fs::create_directories(dir / "cwd");
      fs::create_directories(dir / "runtime");
      fs::permissions(dir / "runtime", fs::perms::owner_all);
      ScopedEnv out("QL_TEST_OUT", dir / "out.txt"), err("QL_TEST_ERR", dir / "err.txt");
      ScopedEnv config("XDG_CONFIG_HOME", dir / "config"), data("XDG_DATA_HOME", dir / "data");
      ScopedEnv cache("XDG_CACHE_HOME", dir / "cache"), runtime("XDG_RUNTIME_DIR", dir / "runtime");
      std::vector<std::string> argv{Program(p.program)};
      argv.insert(argv.end(), c.args.begin(), c.args.end());
      Answer a = RunProgramIn(dir, argv);
      ASSERT_TRUE(a.code) << "it did not end: it went on to work";
      EXPECT_EQ(*a.code, 0) << a.err;
      EXPECT_NE(a.out.find(c.expected), std::string::npos) << a.out;
      EXPECT_EQ(a.err, "");
      // Nothing made: no card, no key file, no settings, no user data.
      EXPECT_TRUE(fs::is_empty(dir / "cwd"));
      EXPECT_TRUE(fs::is_empty(dir / "runtime"));
      for (const char* folder : {"config", "data", "cache"}) EXPECT_FALSE(fs::exists(dir / folder)) << folder;
    }
  }
}

TEST(ProgramInfo, TheUsageAndTheManPageOfQlNameEverySwitch) {
  TempDir dir;
  fs::create_directories(dir / "cwd");
  ScopedEnv out("QL_TEST_OUT", dir / "out.txt"), err("QL_TEST_ERR", dir / "err.txt");
  Answer a = RunProgramIn(dir, {Program("ql"), "--help"});
  const std::string page = TempDir::Read(QUILLET_SOURCE_DIR "/resources/man/ql.1.in");
  for (const char* name : {"/q ", "/del", "/noprogress", "/verify", "/qlfolder", "/init", "/uninit", "/devchange",
                           "/mediachange", "/updated", "--help", "--version"}) {
    EXPECT_NE(a.out.find(name), std::string::npos) << name;
    std::string roff = name;
    for (size_t at = 0; (at = roff.find('-', at)) != std::string::npos; at += 2) roff.insert(at, "\\");
    if (roff.back() == ' ') roff.pop_back();
    EXPECT_NE(page.find(roff), std::string::npos) << name << " in the man page";
  }
}

}  // namespace
