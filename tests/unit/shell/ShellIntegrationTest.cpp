// Registering and removing the desktop integration in private XDG folders:
// what "ql /init" writes, that "ql /uninit" takes away exactly that, the
// default-application rules, and entries that follow a moved program.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sys/stat.h>

#include "shell/EntryText.h"
#include "shell/ShellIntegration.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

// Runs ShellIntegration against temporary folders and judges it by the files it leaves there. A
// test arranges a profile below dir_, acts through Shell(), Register() or Unregister(), then
// compares Snapshot maps or reads single files. Shell() builds a new object for each call, so one
// step knows of an earlier one only through the disk, places_ and tools_. FakeTools stands in for
// the desktop's database programs: it logs each argument list, writes nothing, and lets a test
// choose the outcome of update-mime-database alone. One test near the end uses the real programs
// instead.
class FakeTools : public shell::DatabaseTools {
 public:
  Result Run(const std::vector<std::string>& argv) override {
    // Logged before the outcome is chosen, so a run that reports Missing or Failed is recorded
    // too.
    runs.push_back(argv);
    return argv[0] == "update-mime-database" ? mimeResult : Result::Done;
  }
  std::vector<std::vector<std::string>> runs;
  Result mimeResult = Result::Done;
};

// Every file below the folder with its content ("<folder>" for folders).
std::map<std::string, std::string> Snapshot(const std::string& root) {
  // Keyed by relative path and sorted, so two snapshots compare equal whatever order the disk
  // lists its entries in. Times and permissions are not part of the comparison.
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    std::string rel = fs::relative(it->path(), root).string();
    // The link test must come first, because is_directory() follows links and would record a
    // linked folder as a plain one. Recording the target rather than the content also makes a link
    // that was replaced by an equal file show up as a difference.
    if (it->is_symlink()) files[rel] = "<link to " + fs::read_symlink(it->path()).string() + ">";
    else if (it->is_directory()) files[rel] = "<folder>";
    else files[rel] = TempDir::Read(it->path().string());
  }
  return files;
}

// Holds a private profile: home/data and home/config are created, while etc and usr are only named
// as the system's folders and appear when a test writes into them.
class ShellIntegrationTest : public testing::Test {
 protected:
  ShellIntegrationTest() {
    fs::create_directories(dir_ / "home/data");
    fs::create_directories(dir_ / "home/config");
    places_.dataHome = dir_ / "home/data";
    places_.configHome = dir_ / "home/config";
    places_.configDirs = {dir_ / "etc"};
    places_.dataDirs = {dir_ / "usr"};
    places_.desktops = {"gnome"};
    // Beside the settings, outside the folders the desktop reads.
    places_.choiceFile = settings_ / "desktop-entries";
  }
  // The folder stands for where the program lies at that moment, so calling with another folder
  // plays a program that has been moved.
  shell::ShellIntegration Shell(const std::string& folder = "/opt/Quillet Transfer") {
    return shell::ShellIntegration(places_, shell::ProgramFiles::InFolder(folder), tools_);
  }
  // "ql init" and "ql uninit".
  void Register(const std::string& folder = "/opt/Quillet Transfer") { Shell(folder).Register(); }
  // Passes on the result of Remove(): the tests expect true after a registration and false when
  // there was nothing to take away.
  bool Unregister() { return Shell().Remove(); }
  std::string Home(const std::string& rel) const { return dir_ / ("home/" + rel); }
  std::string Read(const std::string& rel) const { return TempDir::Read(Home(rel)); }
  bool Exists(const std::string& rel) const { return fs::exists(Home(rel)); }
  // Covers home alone, so the remembered choice in settings_ and the system folders etc and usr
  // never disturb a comparison.
  std::map<std::string, std::string> HomeSnapshot() const { return Snapshot(dir_ / "home"); }

  TempDir dir_;
  // A separate temporary folder, since the choice file outlives a removal and would otherwise
  // break the before and after comparisons.
  TempDir settings_;
  shell::ShellPlaces places_;
  FakeTools tools_;
};

const char* const kNautilusScript = "data/nautilus/scripts/Send To Quillet";
const char* const kNemoAction = "data/nemo/actions/quillet-transfer.nemo_action";
const char* const kThunarActions = "config/Thunar/uca.xml";
const char* const kDolphinMenu = "data/kio/servicemenus/quillet-transfer-send.desktop";

TEST_F(ShellIntegrationTest, RegisteringWritesTheEntriesOfTheFileManagersThatAreThere) {
  // Dolphin counts as present through either of two folders, data/dolphin or
  // data/kio/servicemenus, so it has two rows.
  struct Case {
    std::vector<std::string> folders;  // the file managers' folders the user has
    std::vector<std::string> written;
    std::vector<std::string> absent;
  } cases[] = {
      {{}, {}, {kNautilusScript, kNemoAction, kThunarActions, kDolphinMenu}},
      {{"data/nautilus"}, {kNautilusScript}, {kNemoAction, kThunarActions, kDolphinMenu}},
      {{"data/nemo", "config/Thunar"}, {kNemoAction, kThunarActions}, {kNautilusScript, kDolphinMenu}},
      {{"data/dolphin"}, {kDolphinMenu}, {kNautilusScript, kNemoAction, kThunarActions}},
      {{"data/kio/servicemenus"}, {kDolphinMenu}, {kNautilusScript}},
  };
  for (const Case& c : cases) {
    // Each row starts from an empty profile, or the file managers' folders of the row before would
    // still be found and the absent list would fail.
    fs::remove_all(Home(""));
    fs::create_directories(Home("data"));
    fs::create_directories(Home("config"));
    for (const std::string& f : c.folders) fs::create_directories(Home(f));
    Register();
    for (const char* always : {"data/applications/quillet-transfer.desktop",
                               "config/autostart/quillet-launcher.desktop",
                               "data/mime/packages/quillet-transfer.xml", "config/mimeapps.list"}) {
      EXPECT_TRUE(Exists(always)) << always;
    }
    EXPECT_NE(Read("config/autostart/quillet-launcher.desktop").find("/opt/Quillet Transfer/qll"), std::string::npos);
    // The note in each entry names the switches as they are typed.
    EXPECT_NE(Read("data/applications/quillet-transfer.desktop").find("\"ql /init\", removed by \"ql /uninit\""),
              std::string::npos);
    for (const std::string& w : c.written) {
      EXPECT_NE(Read(w).find("/opt/Quillet Transfer/ql"), std::string::npos) << w;
    }
    for (const std::string& a : c.absent) EXPECT_FALSE(Exists(a)) << a;
  }
  // Looks at what the last row of the table left behind, so that row has to be one that writes the
  // Dolphin menu.
  struct stat st {};
  ASSERT_EQ(stat(Home(kDolphinMenu).c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR) << "Dolphin reads only service menus that may be run";
}

TEST_F(ShellIntegrationTest, RemovingGivesTheUsersFoldersBackByteForByte) {
  // A lived-in profile: file managers, other programs' entries and the
  // user's own actions and defaults.
  TempDir& d = dir_;
  d.Write("home/config/mimeapps.list",
          "[Added Associations]\ntext/plain=org.gnome.TextEditor.desktop;\n\n[Default Applications]\n"
          "text/html=firefox-esr.desktop;\n");
  d.Write("home/config/Thunar/uca.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n<action>\n\t<name>Mine</name>\n"
          "\t<unique-id>1-1</unique-id>\n\t<command>echo %f</command>\n</action>\n</actions>\n");
  d.Write("home/config/autostart/other.desktop", "[Desktop Entry]\nType=Application\nExec=other\n");
  d.Write("home/data/applications/other.desktop", "[Desktop Entry]\nType=Application\nName=O\nExec=o\n");
  // The fake tools never rebuild this cache, so the comparison shows only what ShellIntegration
  // itself changes.
  d.Write("home/data/applications/mimeinfo.cache", "[MIME Cache]\n");
  d.Write("home/data/nautilus/scripts/Mine", "#!/bin/sh\n");
  d.Write("home/data/nemo/actions/mine.nemo_action", "[Nemo Action]\n");
  fs::create_directories(Home("data/dolphin"));
  // Removal has to tell folders it made from folders that were merely empty; this one must survive
  // although nothing is in it.
  fs::create_directories(Home("config/empty folder"));
  const auto before = HomeSnapshot();

  Register();
  const auto registered = HomeSnapshot();
  // Without this check a Register() that did nothing would pass the rest of the test.
  EXPECT_NE(registered, before);
  EXPECT_NE(Read(kThunarActions).find("Mine"), std::string::npos);
  Register();
  EXPECT_EQ(HomeSnapshot(), registered) << "registering twice changes nothing";

  EXPECT_TRUE(Unregister());
  EXPECT_EQ(HomeSnapshot(), before);
}

// Neither mimeapps.list nor uca.xml exists beforehand, so removal must delete both files rather
// than leave empty shells. Folders count as well: a left-over applications or autostart folder
// would appear as "<folder>" and fail the comparison, while the user's empty nautilus and Thunar
// folders must stay.
TEST_F(ShellIntegrationTest, RemovingFromAFreshProfileLeavesItEmpty) {
  fs::create_directories(Home("data/nautilus"));
  fs::create_directories(Home("config/Thunar"));
  const auto before = HomeSnapshot();
  Register();
  EXPECT_TRUE(Unregister());
  EXPECT_EQ(HomeSnapshot(), before);
}

// Both files are ones that registration edits in place. With no entry of ours in them, removal
// must neither reformat them nor start a database tool.
TEST_F(ShellIntegrationTest, RemovingWhenNothingWasRegisteredTouchesNothing) {
  dir_.Write("home/config/mimeapps.list", "[Default Applications]\ntext/x-brf=other.desktop;\n");
  dir_.Write("home/config/Thunar/uca.xml", "<actions>\n</actions>\n");
  const auto before = HomeSnapshot();
  EXPECT_FALSE(Unregister());
  EXPECT_EQ(HomeSnapshot(), before);
  EXPECT_TRUE(tools_.runs.empty());
}

TEST_F(ShellIntegrationTest, DefaultApplicationIsOursOnlyWhenNobodyElseIsSet) {
  struct Case {
    const char* what;
    const char* file;  // where another default for text/x-brf lives ("" none)
    bool oursForBrf;
  } cases[] = {
      {"none set", "", true},
      {"the user's choice", "home/config/mimeapps.list", false},
      {"the user's choice for this desktop", "home/config/gnome-mimeapps.list", false},
      {"the system's choice", "etc/mimeapps.list", false},
      {"an older user list", "home/data/applications/mimeapps.list", false},
      {"the distribution's defaults", "usr/applications/defaults.list", false},
  };
  for (const Case& c : cases) {
    // All three roots are cleared, since a default left in etc or usr by one row would decide the
    // next.
    fs::remove_all(Home(""));
    fs::remove_all(dir_ / "etc");
    fs::remove_all(dir_ / "usr");
    fs::create_directories(Home("data"));
    fs::create_directories(Home("config"));
    std::string theirs = "[Default Applications]\ntext/x-brf=braille-editor.desktop;\n";
    // An empty name means no rival default: its first character is the terminating zero, which
    // tests as false.
    if (*c.file) dir_.Write(c.file, theirs);
    // Taken over the whole of dir_ rather than home, because two rows put the rival default in etc
    // or usr, which must stay unchanged too.
    const auto before = Snapshot(dir_.Path());

    Register();
    std::string list = Read("config/mimeapps.list");
    // Comparing two truth values checks both directions at once. With no rival the line is found
    // and true equals true; with one in etc it is missing and false equals false.
    EXPECT_EQ(list.find("text/x-brf=quillet-transfer.desktop;") != std::string::npos, c.oursForBrf) << c.what;
    // No row sets a default for text/x-brl, so it must become ours each time. This shows that the
    // rule is applied per type and not to the list as a whole.
    EXPECT_NE(list.find("text/x-brl=quillet-transfer.desktop;"), std::string::npos) << c.what;
    if (*c.file) {
      EXPECT_NE(TempDir::Read(dir_ / c.file).find("text/x-brf=braille-editor.desktop;"), std::string::npos) << c.what;
    }

    Unregister();
    EXPECT_EQ(Snapshot(dir_.Path()), before) << c.what;
  }
}

TEST_F(ShellIntegrationTest, ADefaultTheUserChoseAfterUsStaysOnRemoval) {
  Register();
  std::string list = Read("config/mimeapps.list");
  size_t at = list.find("text/x-brf=quillet-transfer.desktop;");
  ASSERT_NE(at, std::string::npos);
  // 36 is the length of the line searched for: 11 characters for "text/x-brf=" and 25 for
  // "quillet-transfer.desktop;". Changing either text means changing the number, or part of the
  // old line stays or the line end is eaten.
  list.replace(at, 36, "text/x-brf=braille-editor.desktop;");
  dir_.Write("home/config/mimeapps.list", list);

  Unregister();
  // The text/x-brl line still named our entry and is gone. The file itself stays, although
  // registration created it, because it now holds a choice of the user's.
  EXPECT_EQ(Read("config/mimeapps.list"), "[Default Applications]\ntext/x-brf=braille-editor.desktop;\n");
}

TEST_F(ShellIntegrationTest, TheUsersFilesWithOurNamesAreNeverReplacedOrRemoved) {
  const char* users[] = {"data/applications/quillet-transfer.desktop", kNautilusScript,
                         "config/autostart/quillet-launcher.desktop", "data/mime/packages/quillet-transfer.xml"};
  // Only these four names are occupied. Other pieces such as mimeapps.list may still be written,
  // and the last snapshot shows that they are taken away again.
  for (const char* f : users) dir_.Write(std::string("home/") + f, "the user's own\n");
  const auto before = HomeSnapshot();
  Register();
  for (const char* f : users) EXPECT_EQ(Read(f), "the user's own\n") << f;
  Unregister();
  EXPECT_EQ(HomeSnapshot(), before);
}

TEST_F(ShellIntegrationTest, AMovedProgramRewritesEveryEntryAtItsNextStart) {
  fs::create_directories(Home("data/nautilus"));
  fs::create_directories(Home("data/nemo"));
  fs::create_directories(Home("config/Thunar"));
  fs::create_directories(Home("data/dolphin"));
  EXPECT_FALSE(Shell("/old place").FollowProgram()) << "nothing registered: nothing to follow";
  // A start without any registration must not even create the folder; snapshot keys are relative
  // paths, so the folder would be found under this one.
  EXPECT_EQ(HomeSnapshot().count("data/applications"), 0u);

  Register("/old place");
  // The user turned the launcher off in the desktop's start-up settings.
  std::string autostart = Read("config/autostart/quillet-launcher.desktop");
  // Serves two checks: the edit alone must not count as a move, and the added line must survive
  // the rewrite that a real move causes.
  dir_.Write("home/config/autostart/quillet-launcher.desktop", autostart + "Hidden=true\n");
  EXPECT_FALSE(Shell("/old place").FollowProgram()) << "same folder: nothing to rewrite";

  // One name with a colon, a blank and letters outside ASCII. It has to arrive unchanged in six
  // files of different formats.
  EXPECT_TRUE(Shell("/new: Ünïcødé place").FollowProgram());
  for (const char* f : {"data/applications/quillet-transfer.desktop", "config/autostart/quillet-launcher.desktop",
                        kNautilusScript, kNemoAction, kThunarActions, kDolphinMenu}) {
    EXPECT_EQ(Read(f).find("/old place"), std::string::npos) << f;
    EXPECT_NE(Read(f).find("/new: Ünïcødé place/ql"), std::string::npos) << f;
  }
  EXPECT_NE(Read("config/autostart/quillet-launcher.desktop").find("Hidden=true"), std::string::npos);
  // The rewrite has brought the entries up to date, so the same folder asks for nothing more.
  EXPECT_FALSE(Shell("/new: Ünïcødé place").FollowProgram());
}

TEST_F(ShellIntegrationTest, OnlyTheFirstStartRegistersAndNeverAfterTheUserRemovedThem) {
  using Choice = shell::ShellIntegration::Choice;
  const std::string entry = "data/applications/quillet-transfer.desktop";
  struct Case {
    const char* name;
    // Run after the reset and before the snapshot, so the comparison shows the effect of the first
    // start alone.
    std::function<void()> before;  // the user's history
    bool registers;
  };
  const Case cases[] = {
      {"a fresh user", [] {}, true},
      {"after ql uninit", [this] { Register(); Unregister(); }, false},
      {"after ql uninit and ql init", [this] { Unregister(); Register(); }, false},
      {"entries of an earlier version's ql init", [this] { Shell().RegisterShellEntries(true); }, false},
      {"entries removed by hand after the first start",
       [&] { Shell().RegisterOnFirstStart(); fs::remove(Home(entry)); }, false},
      {"the system has the package's entries",
       [this] { dir_.Write("usr/applications/quillet-transfer.desktop", "[Desktop Entry]\n"); }, false},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Home(""));
    fs::remove_all(dir_ / "usr");
    // The choice lies outside home and would survive the reset above. Left in place, the history
    // of one row would keep the next from registering.
    fs::remove(settings_ / "desktop-entries");
    fs::create_directories(Home("config"));
    fs::create_directories(Home("data"));
    c.before();
    const auto before = HomeSnapshot();
    EXPECT_EQ(Shell().RegisterOnFirstStart(), c.registers);
    if (c.registers) {
      // The path holds a blank and therefore needs quotes in a desktop entry, while the field code
      // %F has to stand outside them.
      EXPECT_NE(Read(entry).find("Exec=\"/opt/Quillet Transfer/ql\" %F"), std::string::npos);
      EXPECT_TRUE(Exists("config/autostart/quillet-launcher.desktop"));
      EXPECT_EQ(Shell().RememberedChoice(), Choice::Registered);
      const auto after = HomeSnapshot();
      // A new object gives the answer here, so it can only know of the first start from what is on
      // disk.
      EXPECT_FALSE(Shell().RegisterOnFirstStart()) << "the second start";
      EXPECT_EQ(HomeSnapshot(), after);
    } else {
      EXPECT_EQ(HomeSnapshot(), before) << "nothing written";
    }
  }
  // What "ql uninit" leaves is the choice alone.
  fs::remove_all(dir_ / "usr");
  Register();
  Unregister();
  EXPECT_EQ(Shell().RememberedChoice(), Choice::Removed);
  // The exact text matters, as this file is all that carries the user's refusal to the next start.
  EXPECT_EQ(TempDir::Read(settings_ / "desktop-entries"), "removed\n");
}

TEST_F(ShellIntegrationTest, TheSystemsEntriesAreOnlyThoseNotWrittenByAUsersQl) {
  EXPECT_FALSE(Shell().SystemHasEntries());
  // An entry of ours in a data folder (a user's folder listed there) is no
  // package's.
  dir_.Write("usr/applications/quillet-transfer.desktop", shell::ApplicationEntryText("/opt/ql/ql"));
  // The same path is used both times and only the content differs, so it is the text of the entry
  // that decides and not its place.
  EXPECT_FALSE(Shell().SystemHasEntries());
  dir_.Write("usr/applications/quillet-transfer.desktop", "[Desktop Entry]\nExec=ql %F\n");
  EXPECT_TRUE(Shell().SystemHasEntries());
}

TEST_F(ShellIntegrationTest, CacheToolsRunWithTheUsersFoldersAndMayBeMissing) {
  Register();
  std::vector<std::vector<std::string>> expected = {
      {"update-desktop-database", "-q", Home("data/applications")},
      {"update-mime-database", Home("data/mime")},
  };
  // Compares order, arguments and number of runs: each tool once, with the folder of the user's
  // own profile.
  EXPECT_EQ(tools_.runs, expected);

  fs::remove_all(Home(""));
  // Only config is made again, so the registration has to create its data folders itself.
  fs::create_directories(Home("config"));
  tools_.mimeResult = shell::DatabaseTools::Result::Missing;
  EXPECT_TRUE(Shell().RegisterFileTypes(true)) << "a tool that is not installed is no failure";

  fs::remove_all(Home(""));
  fs::create_directories(Home("config"));
  tools_.mimeResult = shell::DatabaseTools::Result::Failed;
  EXPECT_FALSE(Shell().RegisterFileTypes(true));
  // The default list is written after the MIME database has been updated, so a failure there must
  // leave no list.
  EXPECT_FALSE(Exists("config/mimeapps.list")) << "registration stops at its first failing step";
}

TEST_F(ShellIntegrationTest, AnUnknownProgramPathWritesNothing) {
  const auto before = HomeSnapshot();
  // Built empty instead of through InFolder(), so there is no program path that an entry could
  // start.
  shell::ShellIntegration s(places_, shell::ProgramFiles{}, tools_);
  s.RegisterShellEntries(true);
  EXPECT_FALSE(s.RegisterFileTypes(true));
  EXPECT_EQ(HomeSnapshot(), before);
}

TEST_F(ShellIntegrationTest, ALinkedMimeappsListStaysALink) {
  // Write() returns the full path. The file lies outside home, where a snapshot would show only
  // the link, so its content is read directly.
  std::string kept = dir_.Write("dotfiles/mimeapps.list", "[Default Applications]\ntext/plain=ed.desktop;\n");
  fs::create_symlink(kept, Home("config/mimeapps.list"));
  Register();
  // Saving by renaming a new file over the name would replace the link and leave the linked file
  // stale; this check and the next catch that.
  EXPECT_TRUE(fs::is_symlink(Home("config/mimeapps.list")));
  EXPECT_NE(TempDir::Read(kept).find("text/x-brf=quillet-transfer.desktop;"), std::string::npos);
  Unregister();
  EXPECT_TRUE(fs::is_symlink(Home("config/mimeapps.list")));
  EXPECT_EQ(TempDir::Read(kept), "[Default Applications]\ntext/plain=ed.desktop;\n");
}

TEST_F(ShellIntegrationTest, TheRealMimeDatabaseLearnsTheBrailleTypesAndForgetsThem) {
  shell::SystemDatabaseTools real;
  shell::ShellIntegration s(places_, shell::ProgramFiles::InFolder("/opt/ql"), real);
  if (!s.RegisterFileTypes(true)) GTEST_FAIL() << "registration failed";
  std::string globs = Read("data/mime/globs2");
  // A missing tool is no failure to RegisterFileTypes(), so it shows only by the absent globs2,
  // and the test is skipped.
  if (globs.empty()) GTEST_SKIP() << "update-mime-database is not installed";
  // Lines in globs2 start with a weight, as in "50:text/x-brf:*.brf", so only the part after it is
  // searched for.
  EXPECT_NE(globs.find("text/x-brf:*.brf"), std::string::npos) << globs;
  EXPECT_NE(globs.find("text/x-brl:*.brl"), std::string::npos) << globs;
  EXPECT_NE(Read("data/mime/text/x-brf.xml").find("Braille File"), std::string::npos);

  EXPECT_TRUE(s.RegisterFileTypes(false));
  // The real tool generates files such as globs2 beside our package; the whole folder has to go,
  // not just the file we wrote.
  EXPECT_FALSE(Exists("data/mime"));
}

}  // namespace
