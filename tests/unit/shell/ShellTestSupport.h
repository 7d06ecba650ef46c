#pragma once
// A stand-in for ql at an awkward path: a script that writes the arguments
// it was given, one per NUL-ended record, into a file.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace shell_test {

// Folder names users really have: blanks, quotes, shell and field-code
// characters, ":" and accents.
inline const std::vector<std::string> kOddFolders = {
    "plain",
    "with space",
    "it's \"quoted\"",
    "cost $HOME `id` \\back",
    "50% %F %U done",
    "Bücher: Ünïcødé; & <more> | (x) * ? # ~",
};

class RecordingProgram {
 public:
  RecordingProgram(const testing_support::TempDir& dir, const std::string& folder)
      : output_(dir / "args.bin") {
    path_ = dir / (folder + "/ql");
    dir.Write(folder + "/ql", "#!/bin/sh\nfor a; do printf '%s\\0' \"$a\"; done > '" + output_ + ".part' && mv '" + output_ +
                                   ".part' '" + output_ + "'\n");
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
  }
  const std::string& Path() const { return path_; }

  // The arguments of the last run, waiting up to 5 s for it.
  std::vector<std::string> WaitForArguments() const {
    for (int i = 0; i < 250 && !std::filesystem::exists(output_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!std::filesystem::exists(output_)) return {"<the program did not run>"};
    std::string data = testing_support::TempDir::Read(output_);
    std::vector<std::string> args;
    size_t start = 0;
    for (size_t end; (end = data.find('\0', start)) != std::string::npos; start = end + 1) {
      args.push_back(data.substr(start, end - start));
    }
    return args;
  }

 private:
  std::string output_;
  std::string path_;
};

}  // namespace shell_test
