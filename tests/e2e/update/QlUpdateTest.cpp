// The program updates itself end to end: a copy of the staged program folder
// finds a newer signed version in its feed at start-up, installs it, ends,
// and the new program reports its version in its "updated" run.
#include <gtest/gtest.h>
#include <signal.h>
#include <zip.h>

#include <fstream>

#include "../../unit/updater/UpdateToolFixture.h"
#include "../ql/QlRun.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Gives a copy of a program file another version: its version note is
// rewritten in place.
bool SetVersionNote(const std::string& path, uint16_t major, uint16_t minor) {
  std::string bytes = TempDir::Read(path);
  const std::string note("\x08\0\0\0\x08\0\0\0\x01\0\0\0Quillet\0", 20);
  size_t at = bytes.find(note);
  if (at == std::string::npos) return false;
  at += note.size();
  bytes[at] = static_cast<char>(major & 0xFF), bytes[at + 1] = static_cast<char>(major >> 8);
  bytes[at + 2] = static_cast<char>(minor & 0xFF), bytes[at + 3] = static_cast<char>(minor >> 8);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return true;
}

// Packs a folder (files only, with their modes) into a zip archive.
bool ZipFolder(const std::string& folder, const std::string& archive) {
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) return false;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    std::string name = fs::relative(entry.path(), folder).string();
    zip_source_t* source = zip_source_file(zip, entry.path().c_str(), 0, -1);
    zip_int64_t index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) return zip_discard(zip), false;
    zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    auto mode = static_cast<zip_uint32_t>(fs::status(entry.path()).permissions() & fs::perms::all);
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                     (0100000u | mode) << 16);
  }
  return zip_close(zip) == 0;
}

// The process ids running the program file.
std::vector<int> ProcessesOf(const std::string& program) {
  std::vector<int> pids;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::error_code ec;
    fs::path exe = fs::read_symlink(entry.path() / "exe", ec);
    if (!ec && exe == program) pids.push_back(std::stoi(entry.path().filename().string()));
  }
  return pids;
}

TEST(QlSoftwareUpdate, TheNewVersionIsSwappedInAndSaysSoInItsUpdatedRun) {
  e2e::QlSandbox box;
  const std::string program = box.CopyProgramFolder();
  const TempDir& dir = box.Dir();
  const std::string feed = dir / "feed";
  fs::create_directories(feed);
  const std::string publicKey =
      updater_test::RunQlFeed({"keygen", dir / "feed.key"}, dir / "keygen.out").value_or("");
  ASSERT_EQ(publicKey.size(), 64u);
  ScopedEnv key{"QLUPDATE_TEST_PUBLIC_KEY", publicKey};
  // The program's tool, built to take the test key, and its feed.
  const std::string toolFolder = program + "/common/ovr/bin";
  fs::copy_file(QLUPDATE_TEST_LIBRARY, toolFolder + "/" UPDATE_TOOL_LIBRARY_NAME,
                fs::copy_options::overwrite_existing);
  std::ofstream(toolFolder + "/update.ini") << "[Update]\nFeed=" << feed << "\n";

  // Version 1.1 of the same program, signed into the feed.
  const std::string next = dir / "next";
  fs::copy(program, next, fs::copy_options::recursive);
  ASSERT_TRUE(SetVersionNote(next + "/ql", 1, 1));
  ASSERT_TRUE(ZipFolder(next, feed + "/ql-1.1.zip"));
  std::ofstream(feed + "/manifest.ini") << "[ql]\nVersion=1.1.0.0\nFile=ql-1.1.zip\n";
  ASSERT_TRUE(updater_test::RunQlFeed({"sign", dir / "feed.key", feed}, dir / "sign.out"));

  // The start-up check installs it and the old program ends by itself.
  EXPECT_EQ(box.Run({}, 120000).value_or(-1), 0);
  const bool reported = box.WaitForLog("Quillet Transfer has been successfully updated to version 1.1.0.0.", 60000);
  // The updated program keeps its window open: end it.
  bool finished = e2e::WaitUntil([&] {
    for (const auto& e : fs::directory_iterator(dir.Path()))
      if (e.path().filename().string().rfind(".program.old.", 0) == 0) return false;
    return true;
  }, 20000);
  for (int pid : ProcessesOf(program + "/ql")) kill(pid, SIGTERM);
  EXPECT_TRUE(reported) << box.Log();
  EXPECT_TRUE(finished) << "the old folder is cleared by the updated run";
  EXPECT_EQ(TempDir::Read(program + "/ql"), TempDir::Read(next + "/ql"));
}

TEST(QlStartupUpdateCheck, AFeedThatTricklesNeitherHoldsHandOffsNorAnEndRequest) {
  e2e::QlSandbox box;
  const std::string program = box.CopyProgramFolder();
  const TempDir& dir = box.Dir();
  const std::string feed = dir / "feed";
  fs::create_directories(feed);
  const std::string publicKey =
      updater_test::RunQlFeed({"keygen", dir / "feed.key"}, dir / "keygen.out").value_or("");
  ASSERT_EQ(publicKey.size(), 64u);
  ScopedEnv key{"QLUPDATE_TEST_PUBLIC_KEY", publicKey};
  const std::string toolFolder = program + "/common/ovr/bin";
  fs::copy_file(QLUPDATE_TEST_LIBRARY, toolFolder + "/" UPDATE_TOOL_LIBRARY_NAME,
                fs::copy_options::overwrite_existing);
  // A manifest that takes hours at two bytes a second, never stalling.
  std::ofstream(feed + "/ql-1.1.zip") << "not fetched";
  std::ofstream(feed + "/manifest.ini") << "[ql]\nVersion=1.1.0.0\nFile=ql-1.1.zip\n" << std::string(20000, ';') << "\n";
  ASSERT_TRUE(updater_test::RunQlFeed({"sign", dir / "feed.key", feed}, dir / "sign.out"));
  updater_test::FeedServer server(feed, dir / "server.out", {"--trickle", "manifest.ini"});
  ASSERT_TRUE(server.Running());
  std::ofstream(toolFolder + "/update.ini") << "[Update]\nFeed=" << server.Url() << "\n";

  e2e::FirstInstance first(box);
  ASSERT_TRUE(e2e::WaitUntil([&] { return TempDir::Read(dir / "server.out").find("GET manifest.ini") != std::string::npos; }))
      << "the start-up check asks the feed";
  // Handed files are answered "busy" at once, not after the check.
  const std::string a = dir.Write("pc/a.txt", "a\n");
  EXPECT_EQ(box.Run({"/q", a}, 20000), std::optional<int>(2)) << box.Log();
  kill(first.Pid(), SIGTERM);
  EXPECT_TRUE(first.ExitCode(5000).has_value()) << "an end request stops the check";
}

TEST(QlFirmwareFile, AFirmwareFileNamedFirstGoesToTheCardAsFirmware) {
  e2e::QlSandbox box;
  const std::string card = box.AttachCard({"--firmware", "2.1.0.18"});
  const TempDir& dir = box.Dir();
  const std::string firmware = dir.Write("pc/QLX0202._ZZ", "QUILLET FIRMWARE\nVersion=2.2.0.0\npayload\n");
  const std::string book = dir.Write("pc/book.txt", "A book.\n");
  // Quiet and without a window: the outcome is told all the same.
  EXPECT_EQ(box.Run({"/q", "/noprogress", firmware, book}, 120000).value_or(-1), 0) << box.Log();
  EXPECT_NE(box.Log().find("The new firmware has successfully been sent to the Quillet."), std::string::npos)
      << box.Log();
  EXPECT_EQ(TempDir::Read(card + "/.quillet/firmware.pending"), TempDir::Read(firmware));
  for (const auto& entry : fs::recursive_directory_iterator(card))
    EXPECT_EQ(entry.path().filename().string().find("book"), std::string::npos) << "only the first file counts";
}

}  // namespace
