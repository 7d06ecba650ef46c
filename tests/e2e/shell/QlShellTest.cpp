// "ql /init" and "ql /uninit" in a sandbox profile: what the desktop gets, that
// removal gives the user's folders back byte for byte, that a moved program
// rewrites its entries, and that Send To Quillet from a file manager sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "e2e/ql/QlRun.h"
#include "shell/ShellIntegration.h"

namespace {

namespace fs = std::filesystem;
using e2e::QlSandbox;
using testing_support::TempDir;

// Every file below the folder with its content; the program's own data
// folder (made by the init run's preparation of the user data) left out.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  // A missing root gives an empty map, the same as an empty folder, so the two compare equal.
  if (!fs::exists(root)) return files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    // Both tests are needed: the first drops the folder itself, the second what lies below it,
    // while a sibling such as "OVR2" is still recorded.
    if (rel == "OVR" || rel.rfind("OVR/", 0) == 0) continue;
    // Folders get an entry of their own, so an empty folder left behind or taken away also shows
    // up as a difference.
    files[rel] = it->is_directory() ? "<folder>" : TempDir::Read(it->path().string());
  }
  return files;
}

class QlShellTest : public testing::Test {
 protected:
  std::string Data(const std::string& rel) const { return box_.Dir() / ("data/" + rel); }
  std::string Config(const std::string& rel) const { return box_.Dir() / ("config/" + rel); }

  // Must stay declared before home_, whose initialiser takes its path from box_.Dir(); members are
  // built in order of declaration.
  QlSandbox box_;
  testing_support::ScopedEnv home_{"HOME", box_.Dir() / "home"};
};

TEST_F(QlShellTest, InitRegistersAndUninitGivesTheFoldersBack) {
  // Both files hold something of the user's before the init run, so init has to add to them and
  // uninit has to take out its own part only.
  box_.Dir().Write("config/mimeapps.list", "[Default Applications]\ntext/html=firefox-esr.desktop;\n");
  box_.Dir().Write("config/Thunar/uca.xml",
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<name>Mine</name>\n"
                   "\t<unique-id>1-1</unique-id>\n\t<command>echo %f</command>\n</action>\n</actions>\n");
  // Empty folders standing for installed file managers. They are in the snapshot too, so uninit
  // must keep them while removing what init put inside.
  fs::create_directories(Data("nautilus"));
  fs::create_directories(Data("nemo"));
  // Taken after the user's files are laid out and before the init run; any later and the program's
  // own entries would count as the user's.
  const auto config = Snapshot(box_.Dir() / "config");
  const auto data = Snapshot(box_.Dir() / "data");

  ASSERT_EQ(box_.Run({"/init"}), 0) << box_.Log();
  std::string ql = fs::canonical(std::string(QUILLET_STAGE_DIR) + "/ql").string();
  std::string entry = TempDir::Read(Data("applications/quillet-transfer.desktop"));
  EXPECT_NE(entry.find("Exec=\"" + ql + "\" %F"), std::string::npos) << entry;
  // The launcher's path is the program's plus one letter: for "/stage/ql" the text looked for is
  // "/stage/qll" and its closing quote.
  EXPECT_NE(TempDir::Read(Config("autostart/quillet-launcher.desktop")).find(ql + "l\""), std::string::npos);
  EXPECT_NE(TempDir::Read(Config("mimeapps.list")).find("text/x-brf=quillet-transfer.desktop;"), std::string::npos);
  EXPECT_NE(TempDir::Read(Config("Thunar/uca.xml")).find("<name>Mine</name>"), std::string::npos);
  EXPECT_NE(TempDir::Read(Config("Thunar/uca.xml")).find(ql), std::string::npos);
  EXPECT_TRUE(fs::exists(Data("nautilus/scripts/Send To Quillet")));
  EXPECT_TRUE(fs::exists(Data("nemo/actions/quillet-transfer.nemo_action")));
  EXPECT_FALSE(fs::exists(Data("kio"))) << "no Dolphin here: no service menu";
  if (fs::exists(Data("mime/globs2"))) {
    EXPECT_NE(TempDir::Read(Data("mime/globs2")).find("text/x-brf:*.brf"), std::string::npos);
  }
  platform::ProcessOptions validate;
  validate.searchPath = true;
  validate.quiet = true;
  // Without an exit code from the validator the check is passed over; with one, anything but 0
  // fails the test.
  if (auto code = platform::RunProcess({"desktop-file-validate", Data("applications/quillet-transfer.desktop")},
                                       20000, validate)) {
    EXPECT_EQ(*code, 0);
  }

  ASSERT_EQ(box_.Run({"/uninit"}), 0) << box_.Log();
  EXPECT_EQ(Snapshot(box_.Dir() / "config"), config);
  EXPECT_EQ(Snapshot(box_.Dir() / "data"), data);
}

TEST_F(QlShellTest, AStartFromAnotherFolderRewritesTheEntries) {
  fs::create_directories(Data("nautilus"));
  ASSERT_EQ(box_.Run({"/init"}), 0) << box_.Log();
  // Copied only after the init run, so the entries first name the staged program and the send
  // below has to replace that path.
  std::string moved = box_.CopyProgramFolder();
  box_.AttachCard();
  std::string file = box_.Dir().Write("pc/note.txt", "a note\n");
  EXPECT_EQ(box_.Run({"/q", "/noprogress", file}), 0) << box_.Log();

  std::string ql = fs::canonical(moved + "/ql").string();
  for (std::string f : {Data("applications/quillet-transfer.desktop"), Config("autostart/quillet-launcher.desktop"),
                        Data("nautilus/scripts/Send To Quillet")}) {
    std::string text = TempDir::Read(f);
    EXPECT_NE(text.find(ql), std::string::npos) << f << "\n" << text;
    // Finding the new path is not enough: an entry that kept the old one beside it would pass the
    // check above.
    EXPECT_EQ(text.find(QUILLET_STAGE_DIR), std::string::npos) << f;
  }
}

TEST_F(QlShellTest, TheFirstWindowRegistersOnceAndNoStartDoesAfterUninit) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the test display";
  // Where the package is installed its entries stand in for the user's.
  shell::SystemDatabaseTools tools;
  if (shell::ShellIntegration(shell::ShellPlaces::FromEnvironment(), {}, tools).SystemHasEntries()) {
    GTEST_SKIP() << "Quillet Transfer is installed on this machine";
  }
  const std::string entry = Data("applications/quillet-transfer.desktop");
  const std::string socket = box_.RuntimeFolder() + "/QuilletTransferWndClass";
  {
    e2e::FirstInstance first(box_);
    // The socket is the sign that the window is up. The entries are looked for straight afterwards
    // with no wait of their own, so registration must be finished by the time the socket exists.
    ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(socket); }, 60000)) << box_.Log();
    EXPECT_TRUE(fs::exists(entry));
    EXPECT_TRUE(fs::exists(Config("autostart/quillet-launcher.desktop")));
  }
  std::string ql = fs::canonical(std::string(QUILLET_STAGE_DIR) + "/ql").string();
  EXPECT_NE(TempDir::Read(entry).find("Exec=\"" + ql + "\" %F"), std::string::npos);
  EXPECT_NE(TempDir::Read(entry).find("Icon=" + fs::canonical(QUILLET_STAGE_DIR).string() +
                                      "/icons/hicolor/scalable/apps/quillet-transfer.svg"),
            std::string::npos);

  ASSERT_EQ(box_.Run({"/uninit"}), 0) << box_.Log();
  EXPECT_FALSE(fs::exists(entry));
  // A socket file left from the first start would end the next wait at once, before the second
  // start had done anything.
  fs::remove(socket);
  {
    e2e::FirstInstance again(box_);
    // The checks below are for absence and would pass trivially on a program still starting, so
    // the start has to get this far first.
    ASSERT_TRUE(e2e::WaitUntil([&] { return fs::exists(socket); }, 60000)) << box_.Log();
  }
  EXPECT_FALSE(fs::exists(entry)) << "ql uninit is remembered";
  EXPECT_FALSE(fs::exists(Config("autostart/quillet-launcher.desktop")));
}

TEST_F(QlShellTest, SendToQuilletFromTheFileManagerSendsTheChosenFiles) {
  fs::create_directories(Data("nautilus"));
  ASSERT_EQ(box_.Run({"/init"}), 0) << box_.Log();
  std::string card = box_.AttachCard();
  box_.Dir().Write("pc/My Books: Ünï/-del 'one'.txt", "first\n");
  platform::ProcessOptions options;
  // The script is handed a bare file name, which can only be found relative to this folder.
  // Spaces, a colon and non-ASCII letters in the folder, and a leading dash and quotes in the
  // name, try the script's quoting.
  options.workingFolder = box_.Dir() / "pc/My Books: Ünï";
  std::optional<int> code =
      platform::RunProcess({"/bin/sh", Data("nautilus/scripts/Send To Quillet"), "-del 'one'.txt"}, 60000, options);
  // Stops here when there is no exit code, as the next line dereferences it.
  ASSERT_TRUE(code);
  EXPECT_EQ(*code, 0) << box_.Log();
  EXPECT_TRUE(fs::exists(box_.Dir() / "pc/My Books: Ünï/-del 'one'.txt")) << "a name is never a switch";
  bool arrived = false;
  for (auto& e : fs::recursive_directory_iterator(card)) {
    // Matches part of the name in any folder of the card, so the test does not depend on where the
    // file lands or on its exact name there.
    if (e.path().filename().string().find("one") != std::string::npos) arrived = true;
  }
  EXPECT_TRUE(arrived) << box_.Log();
}

}  // namespace
