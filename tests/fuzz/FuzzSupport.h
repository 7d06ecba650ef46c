#pragma once
// What every fuzz target shares: a private work folder for the files a
// parser reads by path, and the way one input carries several files.
//
// An input that stands for several files holds them in a fixed order, each
// separated from the next by kFileSeparator; missing files are empty and
// text after the last expected file belongs to the last one.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline constexpr std::string_view kFileSeparator = "\n=== next file ===\n";

inline std::vector<std::string> SplitFiles(const uint8_t* data, size_t size, size_t count) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> files;
  while (files.size() + 1 < count) {
    size_t at = input.find(kFileSeparator);
    if (at == std::string_view::npos) break;
    files.emplace_back(input.substr(0, at));
    input.remove_prefix(at + kFileSeparator.size());
  }
  files.emplace_back(input);
  files.resize(count);
  return files;
}

inline std::string JoinFiles(const std::vector<std::string>& files) {
  std::string out;
  for (size_t i = 0; i < files.size(); ++i) {
    if (i) out += kFileSeparator;
    out += files[i];
  }
  return out;
}

// A folder private to this process (mode 0700, made by mkdtemp), removed
// when the process ends normally. Parsers that take a path read from here.
inline const std::string& WorkFolder() {
  // Never freed: the exit handler that removes the folder runs after the
  // destructors of function-local statics.
  static const std::string* folder = [] {
    auto* made = new std::string(std::filesystem::temp_directory_path().string() + "/qlfuzz-XXXXXX");
    if (!mkdtemp(made->data())) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(WorkFolder(), ignored);
    });
    return made;
  }();
  return *folder;
}

// Writes the bytes to `path` (below the work folder), creating its folders.
inline void WriteFile(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();  // the harness itself failed, not the parser
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A finding of a property check: libFuzzer reports the input that led here.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

}  // namespace fuzz
