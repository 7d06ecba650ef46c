/*
 * Gives each updater test a throwaway setting in a temporary folder: a program folder with the
 * tool's library, a feed, and a fresh key pair whose public half goes out in an environment
 * variable. A test publishes products, which appends to one manifest and signs it again, may start
 * a server over the feed and point update.ini at it, then opens the tool from the program folder
 * and drives it step by step. The tool's messages collect in a vector shared by the tools of one
 * test. The feed location has to be written before the step that is to use it.
 */
#pragma once
// A private program folder holding a copy of the test build of the update
// tool, a feed folder signed with a key pair made for the test, and, when
// asked, a feed server on 127.0.0.1 run by the test.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "device/UpdateTool.h"
#include "platform/Process.h"
#include "support/TempDir.h"

namespace updater_test {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// What qlfeed printed; nothing when it failed.
inline std::optional<std::string> RunQlFeed(const std::vector<std::string>& args, const std::string& outputFile) {
  std::vector<std::string> argv{QLFEED_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  platform::ProcessOptions options;
  options.outputFile = outputFile;
  // The output is read whatever the exit code was, but a run that timed out, did not start or
  // ended non-zero gives nullopt, so callers cannot take an error text for a key.
  auto rc = platform::RunProcess(argv, 20000, options);
  std::string out = TempDir::Read(outputFile);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  if (!rc || *rc != 0) return std::nullopt;
  return out;
}

// The feed server script, stopped with the test.
class FeedServer {
 public:
  // `plain`: Python's own http.server instead of the feed server script.
  FeedServer(const std::string& root, const std::string& outputFile, std::vector<std::string> extra = {},
             bool plain = false) {
    std::vector<std::string> argv{"/usr/bin/python3", FEED_SERVER_SCRIPT, root};
    if (plain) argv = {"/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", root, "0"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    platform::ProcessOptions options;
    options.outputFile = outputFile;
    pid_ = platform::StartProcess(argv, options);
    // Polls up to 100 times, 50 ms apart, for a whole first line; waiting for the newline keeps a
    // half-written port number out. The script prints the bare port. For http.server, "port 8000
    // (" yields the text from six characters after " port " up to the next space. If nothing
    // comes, port_ stays empty and Running() is false.
    for (int i = 0; i < 100 && port_.empty(); ++i) {
      std::string out = TempDir::Read(outputFile);
      size_t end = out.find('\n');
      if (end != std::string::npos) port_ = out.substr(0, end);
      // http.server says "Serving HTTP on 127.0.0.1 port N (...)".
      if (size_t at = port_.find(" port "); at != std::string::npos) port_ = port_.substr(at + 6, port_.find(' ', at + 6) - at - 6);
      else std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  ~FeedServer() {
    if (pid_ > 0) {
      // Waiting after the kill reaps the child, so a test that starts several servers in turn does
      // not pile up processes.
      platform::KillProcess(pid_);
      platform::WaitForProcess(pid_, 5000);
    }
  }
  std::string Url(const std::string& path = "") const { return "http://127.0.0.1:" + port_ + path; }
  bool Running() const { return !port_.empty(); }

 private:
  int pid_ = -1;
  std::string port_;
};

struct ToolDeleter {
  void operator()(UpdateTool* tool) const {
    // The object comes from the loaded library, so it is given back through its own Release rather
    // than deleted here.
    if (tool) tool->Release();
  }
};
using ToolPtr = std::unique_ptr<UpdateTool, ToolDeleter>;

// Writes a zip archive of (name, content, executable) entries.
struct ArchiveEntry {
  std::string name, content;
  bool executable = false;
};
inline bool WriteZip(const std::string& path, const std::vector<ArchiveEntry>& entries) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return false;
  for (const ArchiveEntry& e : entries) {
    // The last 0 leaves the buffer with the caller. libzip reads it only in zip_close, so the
    // entries must live until then.
    zip_source_t* source = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
    zip_int64_t index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) return zip_discard(zip), false;
    // Unix modes sit in the upper 16 bits of the attributes: a regular file with 0755 is 0x81ED,
    // stored as 0x81ED0000.
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     static_cast<zip_uint32_t>((S_IFREG | (e.executable ? 0755 : 0644)) << 16));
  }
  return zip_close(zip) == 0;
}

class UpdateToolTest : public ::testing::Test {
 public:
  void SetUp() override {
    toolFolder = program + "/common/ovr/bin";
    fs::create_directories(toolFolder);
    fs::create_directories(feed);
    fs::copy_file(QLUPDATE_TEST_LIBRARY, toolFolder + "/" UPDATE_TOOL_LIBRARY_NAME);
    publicKey = RunQlFeed({"keygen", temp / "feed.key"}, temp / "keygen.out").value_or("");
    // A failed keygen became an empty string above, so this length check also stops the test when
    // no key was made.
    ASSERT_EQ(publicKey.size(), 64u);
    keyEnv = std::make_unique<ScopedEnv>("QLUPDATE_TEST_PUBLIC_KEY", publicKey);
    SetFeed(feed);
  }
  void TearDown() override {
    // Tools must be released before this, as their code lives in the library; a ToolPtr local to
    // the test body is already gone here.
    if (library) dlclose(library);
  }

  void SetFeed(const std::string& location, int stallSeconds = 30) {
    temp.Write("prog/common/ovr/bin/update.ini",
               "[Update]\nFeed=" + location + "\nStallSeconds=" + std::to_string(stallSeconds) + "\n");
  }

  // Adds a product to the manifest (the file is written to the feed) and signs it.
  void Publish(const std::string& product, const std::string& version, const std::string& file,
               const std::string& content) {
    temp.Write("feed/" + file, content);
    // Sections add up over calls, so two products can share a feed. Publishing the same product
    // twice needs manifest.clear() in between.
    manifest += "[" + product + "]\nVersion=" + version + "\nFile=" + file + "\n";
    temp.Write("feed/manifest.ini", manifest);
    ASSERT_TRUE(Sign(temp / "feed.key"));
  }
  bool Sign(const std::string& key) {
    return RunQlFeed({"sign", key, feed}, temp / "sign.out").has_value();
  }

  ToolPtr Open() {
    // Loaded once per test on the first call, so a test can exchange the library file before that.
    if (!library) library = dlopen((toolFolder + "/" UPDATE_TOOL_LIBRARY_NAME).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto create = reinterpret_cast<CreateUpdateToolFunction>(dlsym(library, UPDATE_TOOL_FACTORY_NAME));
    return ToolPtr(create ? create(UPDATE_TOOL_INTERFACE_VERSION, &Collect, &messages) : nullptr);
  }
  static void Collect(void* context, const char* text) {
    static_cast<std::vector<std::string>*>(context)->push_back(text);
  }

  // Must stay the first member: the ones below build their paths from it, and members are
  // initialised in order of declaration.
  TempDir temp;
  ScopedEnv cache{"XDG_CACHE_HOME", temp / "cache"};
  std::string program = temp / "prog";
  std::string toolFolder;
  std::string feed = temp / "feed";
  std::string publicKey;
  std::unique_ptr<ScopedEnv> keyEnv;
  std::string manifest;
  void* library = nullptr;
  std::vector<std::string> messages;
};

inline int32_t Status(UpdateTool& tool, void (UpdateTool::*step)(int32_t*)) {
  // The starting -1 shows up as the result if a step never writes its status.
  int32_t status = -1;
  (tool.*step)(&status);
  return status;
}

inline std::string FetchedPath(UpdateTool& tool) {
  const char* path = nullptr;
  tool.GetFetchedPath(&path);
  return path ? path : "";
}

}  // namespace updater_test
