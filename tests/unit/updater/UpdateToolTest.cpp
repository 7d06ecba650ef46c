// The update tool through its contract: a signed feed over HTTP on this
// machine and in a folder, firmware that lands on a simulated card, refused
// files, and program installs that swap the folder in one step.
#include <signal.h>
#include <sys/wait.h>

#include <cstring>
#include <functional>
#include <tuple>
#include <fstream>

#include "UpdateToolFixture.h"
#include "device/DeviceBinding.h"
#include "support/SimulatedCard.h"

namespace updater_test {
namespace {

// 33 bytes of header and 40000 of filler make 40033 bytes; the resume test counts on this size.
const std::string kFirmware = "QUILLET FIRMWARE\nVersion=2.2.0.0\n" + std::string(40000, 'x');

TEST_F(UpdateToolTest, NewerFirmwareFromAnHttpFeedLandsOnTheCard) {
  // Set before the card is attached and the binding loaded, so that both see the test's own
  // runtime folder.
  ScopedEnv runtime{"XDG_RUNTIME_DIR", temp / "run"};
  fs::create_directories(temp / "run");
  const std::string card = temp / "card";
  ASSERT_EQ(testing_support::QlCard({"create", card, "--firmware", "2.1.0.18", "--capacity", "1M"}), 0);
  ASSERT_EQ(testing_support::QlCard({"attach", card}), 0);
  device::DeviceBinding binding(QUILLET_STAGE_DIR);
  ASSERT_TRUE(binding.Load());
  ASSERT_EQ(binding.Initialize(nullptr, 0), 1);
  ASSERT_NE(binding.IsConnected(), 0u);
  std::string version;
  uint32_t serial = 0;
  ASSERT_EQ(binding.GetDeviceInfo(version, serial), 1);
  ASSERT_EQ(version, "2.1.0.18");

  Publish("qlx", "2.2.0.0", "qlx0202._zz", kFirmware);
  FeedServer server(feed, temp / "server.out");
  ASSERT_TRUE(server.Running());
  // The port is known only once the server runs, so the feed address can be written only now,
  // replacing the folder SetUp had put there.
  SetFeed(server.Url());
  ToolPtr tool = Open();
  ASSERT_TRUE(tool);
  tool->InitFirmware("qlx", "Quillet Firmware", version.c_str(), 0);
  tool->SetProgramFolder(program.c_str());
  ASSERT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_OK);
  ASSERT_EQ(Status(*tool, &UpdateTool::Fetch), UPDATE_OK);
  const std::string fetched = FetchedPath(*tool);
  // Fetched only into the user's private temporary folder.
  EXPECT_EQ(fetched.rfind(temp / "cache/OVR/Quillet Transfer/tmp/", 0), 0u) << fetched;
  // Masking with perms::all leaves just the permission bits, which must be exactly 0700: nobody
  // else may look into or write to the folder.
  EXPECT_EQ(fs::status(temp / "cache/OVR/Quillet Transfer/tmp/update").permissions() & fs::perms::all,
            fs::perms::owner_all);
  EXPECT_EQ(TempDir::Read(fetched), kFirmware);

  ASSERT_EQ(binding.UpdateDevice(fetched), 1);
  // The card is taken out and put back before its version is read again, so the new version has to
  // come from what the update left on the card.
  ASSERT_EQ(testing_support::QlCard({"detach", card}), 0);
  ASSERT_EQ(testing_support::QlCard({"attach", card}), 0);
  ASSERT_NE(binding.IsConnected(), 0u);
  ASSERT_EQ(binding.GetDeviceInfo(version, serial), 1);
  EXPECT_EQ(version, "2.2.0.0");
  EXPECT_TRUE(messages.empty());
}

// One way to spoil a good feed, with the status each step must then give and the words the user
// must see.
struct RefusalCase {
  const char* what;
  std::function<void(UpdateToolTest&)> spoil;  // after the feed was published
  std::vector<std::string> serverOptions;
  int32_t check, fetch;                         // fetch: -1 when the check already failed
  const char* message;                          // a piece of the tool's message
};

TEST_F(UpdateToolTest, AFeedThatCannotBeTrustedGivesItsMessageAndNoFile) {
  auto changeOneByte = [](UpdateToolTest& t) {
    // Opened for reading and writing so the file is not truncated. Offset 100 lies in the filler,
    // so an x becomes a y and the length stays 40033; only the checksum can tell.
    std::fstream f(t.feed + "/qlx0202._zz", std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(100);
    f.put('y');
  };
  auto signWithAnotherKey = [](UpdateToolTest& t) {
    // The tool still holds the public half of feed.key, so this signature is well formed but made
    // by the wrong key. A failed ASSERT here leaves only the lambda, not the test.
    ASSERT_TRUE(RunQlFeed({"keygen", t.temp / "other.key"}, t.temp / "other.out"));
    ASSERT_TRUE(t.Sign(t.temp / "other.key"));
  };
  // Four bytes are appended without signing again, so the feed still announces 40033 bytes while
  // 40037 are there.
  auto growFile = [](UpdateToolTest& t) { std::ofstream(t.feed + "/qlx0202._zz", std::ios::app) << "more"; };
  auto raiseVersion = [](UpdateToolTest& t) {
    std::string m = TempDir::Read(t.feed + "/manifest.ini");
    // The new version has the same seven characters in length, so nothing else in the manifest
    // moves; the old signature stays beside it.
    m.replace(m.find("2.2.0.0"), 7, "9.9.0.0");
    t.temp.Write("feed/manifest.ini", m);
  };
  const std::vector<RefusalCase> cases = {
      {"one byte of the file changed", changeOneByte, {}, UPDATE_OK, UPDATE_WRONG_HASH, "checksum is wrong"},
      {"manifest signed with another key", signWithAnotherKey, {}, UPDATE_BAD_SIGNATURE, -1, "not signed"},
      {"manifest changed after signing", raiseVersion, {}, UPDATE_BAD_SIGNATURE, -1, "not signed"},
      {"file larger than announced", growFile, {}, UPDATE_OK, UPDATE_WRONG_SIZE, "not the size"},
      {"larger, sent without a length", growFile, {"--no-length", "qlx0202._zz"}, UPDATE_OK, UPDATE_WRONG_SIZE,
       "not the size"},
      {"server stalls in the middle", [](UpdateToolTest&) {}, {"--stall", "qlx0202._zz"}, UPDATE_OK,
       UPDATE_TIMED_OUT, "stopped answering"},
      {"signature missing", [](UpdateToolTest& t) { fs::remove(t.feed + "/manifest.sig"); }, {},
       UPDATE_FEED_UNREACHABLE, -1, "could not be reached"},
  };
  Publish("qlx", "2.2.0.0", "qlx0202._zz", kFirmware);
  // Kept from the published state, because each case damages the files in place.
  const std::string pristine = TempDir::Read(feed + "/qlx0202._zz");
  const std::string pristineManifest = TempDir::Read(feed + "/manifest.ini");
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    temp.Write("feed/qlx0202._zz", pristine);
    temp.Write("feed/manifest.ini", pristineManifest);
    // Signing again also brings back a manifest.sig that an earlier case replaced or removed, so
    // each case starts from a good feed.
    ASSERT_TRUE(Sign(temp / "feed.key"));
    // Without this a part fetched by an earlier case could be resumed and change the outcome of
    // the next one.
    fs::remove_all(temp / "cache");
    c.spoil(*this);
    FeedServer server(feed, temp / "server.out", c.serverOptions);
    ASSERT_TRUE(server.Running());
    // A stall limit of one second lets the stalling case end soon instead of after the default 30.
    SetFeed(server.Url(), 1);
    messages.clear();
    ToolPtr tool = Open();
    ASSERT_TRUE(tool);
    tool->InitFirmware("qlx", "Quillet Firmware", "2.1.0.18", 0);
    int32_t check = Status(*tool, &UpdateTool::Check);
    EXPECT_EQ(check, c.check);
    // Holds the status of the last step that ran: the fetch when the check passed and a fetch is
    // expected, otherwise the check. The message below is asked for with it.
    int32_t last = check;
    if (c.fetch != -1 && check == UPDATE_OK) {
      last = Status(*tool, &UpdateTool::Fetch);
      EXPECT_EQ(last, c.fetch);
    }
    // Holds for the stalled case too: a partial file may stay on disk to be resumed, but its path
    // is not handed out.
    EXPECT_EQ(FetchedPath(*tool), "");
    // Nothing oversized or changed is kept where a later try could use it.
    EXPECT_FALSE(fs::exists(temp / "cache/OVR/Quillet Transfer/tmp/update/qlx/qlx0202._zz") &&
                 c.fetch != UPDATE_TIMED_OUT);
    tool->ShowMessage(last);
    // Exactly one message is expected per case, which is why the list is cleared before the tool
    // is opened.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("Nothing was sent to the Quillet."), std::string::npos) << messages[0];
  }
}

TEST_F(UpdateToolTest, AManifestThatTricklesInEndsAtItsDeadline) {
  Publish("qlx", "2.2.0.0", "qlx0202._zz", kFirmware);
  // Long enough that a trickle of two bytes a second takes hours.
  temp.Write("feed/manifest.ini", manifest + std::string(20000, ';') + "\n");
  // Signed after the padding was added, so the signature fits and slowness is the only reason left
  // for the check to fail. 20000 bytes at two a second would take 10000 seconds, close to three
  // hours.
  ASSERT_TRUE(Sign(temp / "feed.key"));
  FeedServer server(feed, temp / "server.out", {"--trickle", "manifest.ini"});
  ASSERT_TRUE(server.Running());
  // Written by hand because SetFeed has no SmallFileSeconds. The stall limit of 30 is far above
  // the deadline of 2, and the trickle keeps data coming, so only the deadline can end this check.
  temp.Write("prog/common/ovr/bin/update.ini",
             "[Update]\nFeed=" + server.Url() + "\nStallSeconds=30\nSmallFileSeconds=2\n");
  ToolPtr tool = Open();
  tool->InitFirmware("qlx", "Quillet Firmware", "2.1.0.18", 0);
  EXPECT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_TIMED_OUT) << "never a stall, yet never done";
}

TEST_F(UpdateToolTest, AStalledFetchIsResumedNextTime) {
  // Half of 40033 is 20016 in whole numbers, so the file left behind holds bytes 0 to 20015 and
  // the server's log must show a request for "bytes=20016-".
  Publish("qlx", "2.2.0.0", "qlx0202._zz", kFirmware);
  // What an earlier, broken-off fetch left: the first half of the file.
  temp.Write("cache/OVR/Quillet Transfer/tmp/update/qlx/qlx0202._zz", kFirmware.substr(0, kFirmware.size() / 2));
  // Gives the handmade folder the same owner-only mode that the first test demands of the tool's
  // own update folder.
  fs::permissions(temp / "cache/OVR/Quillet Transfer/tmp/update/qlx", fs::perms::owner_all);
  FeedServer server(feed, temp / "server.out");
  SetFeed(server.Url());
  ToolPtr tool = Open();
  tool->InitFirmware("qlx", "Quillet Firmware", "2.1.0.18", 0);
  ASSERT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_OK);
  ASSERT_EQ(Status(*tool, &UpdateTool::Fetch), UPDATE_OK);
  // Comparing the whole content also catches a second half joined at the wrong place.
  EXPECT_EQ(TempDir::Read(FetchedPath(*tool)), kFirmware);
  // Only the missing half was asked for.
  EXPECT_NE(TempDir::Read(temp / "server.out").find("GET qlx0202._zz bytes=" + std::to_string(kFirmware.size() / 2) + "-"),
            std::string::npos);
}

TEST_F(UpdateToolTest, AServerThatCannotResumeSendsTheWholeFileAgain) {
  Publish("qlx", "2.2.0.0", "qlx0202._zz", kFirmware);
  // A true start of the firmware, seven bytes long, so the part itself gives no reason to drop it.
  temp.Write("cache/OVR/Quillet Transfer/tmp/update/qlx/qlx0202._zz", "QUILLET");
  fs::permissions(temp / "cache/OVR/Quillet Transfer/tmp/update/qlx", fs::perms::owner_all);
  // A plain Python file server ignores ranges.
  FeedServer server(feed, temp / "server.out", {}, true);
  SetFeed(server.Url());
  ToolPtr tool = Open();
  tool->InitFirmware("qlx", "Quillet Firmware", "2.1.0.18", 0);
  ASSERT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_OK);
  ASSERT_EQ(Status(*tool, &UpdateTool::Fetch), UPDATE_OK);
  // If the full answer were appended to the part, the file would have 40040 bytes and begin with
  // the word twice; the tool has to start over instead.
  EXPECT_EQ(TempDir::Read(FetchedPath(*tool)), kFirmware);
}

TEST_F(UpdateToolTest, RedirectsAreFollowedButNotForEver) {
  Publish("qlx", "2.2.0.0", "qlx0202._zz", kFirmware);
  FeedServer server(feed, temp / "server.out");
  // The first address leads on to the real feed; the second keeps redirecting, and the check must
  // give up with a status rather than hang.
  const std::vector<std::pair<std::string, int32_t>> cases = {{server.Url("/moved"), UPDATE_OK},
                                                              {server.Url("/loop/0"), UPDATE_FEED_UNREACHABLE}};
  for (const auto& [location, expected] : cases) {
    SetFeed(location);
    ToolPtr tool = Open();
    tool->InitFirmware("qlx", "Quillet Firmware", "2.1.0.18", 0);
    EXPECT_EQ(Status(*tool, &UpdateTool::Check), expected) << location;
  }
}

TEST_F(UpdateToolTest, OnlyANewerVersionIsOffered) {
  Publish("qlx", "2.2.0.0", "qlx0202._zz", kFirmware);
  // The second call signs a manifest that holds both products, so the firmware and program checks
  // below use one feed.
  Publish("ql", "1.2.0.0", "ql-1.2.zip", "zip");
  struct Case {
    const char* installed;
    int32_t expected;
  };
  for (const Case& c : std::vector<Case>{{"2.1.0.18", UPDATE_OK}, {"2.2.0.0", UPDATE_NONE_NEWER},
                                         {"2.3", UPDATE_NONE_NEWER}, {"1.9.9.9", UPDATE_OK}}) {
    ToolPtr tool = Open();
    tool->InitFirmware("qlx", "Quillet Firmware", c.installed, 0);
    EXPECT_EQ(Status(*tool, &UpdateTool::Check), c.expected) << c.installed;
  }
  fs::create_directories(program);
  for (const auto& [high, low, expected] : std::vector<std::tuple<uint32_t, uint32_t, int32_t>>{
           {0x10001, 0xFFFF0000, UPDATE_OK}, {0x10002, 0, UPDATE_NONE_NEWER}, {0x10003, 0, UPDATE_NONE_NEWER}}) {
    ToolPtr tool = Open();
    tool->InitProgram("ql", "Quillet Transfer", high, low, 0);
    EXPECT_EQ(Status(*tool, &UpdateTool::Check), expected) << std::hex << high;
  }
  // A product the feed does not name has nothing newer; a step out of order is refused.
  ToolPtr tool = Open();
  tool->InitProgram("tlr", "Tomeline Reader", 0x10000, 0x50009, 0);
  fs::create_directories(temp / "reader");
  // A folder of its own, apart from the program, so the check gets as far as finding that the feed
  // has no such product.
  tool->SetProgramFolder((temp / "reader").c_str());
  EXPECT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_NONE_NEWER);
  // A reader beside the program is never swapped on its own: that would drop the program.
  tool->SetProgramFolder(program.c_str());
  EXPECT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_SHARED_FOLDER);
  tool->SetProgramFolder((temp / "reader").c_str());
  // No check of this tool has found an update, so there is nothing to fetch, even with the
  // separate folder set again.
  EXPECT_EQ(Status(*tool, &UpdateTool::Fetch), UPDATE_OUT_OF_ORDER);
  // Rewrites update.ini under a tool that is already open; the next check must go by the new
  // content.
  SetFeed("");
  EXPECT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_NO_FEED);
}

// Program installs: the archive replaces the program folder in one swap.
class ProgramInstallTest : public UpdateToolTest {
 protected:
  void SetUp() override {
    // The base class comes first, since it makes the folders and the key the rest relies on.
    UpdateToolTest::SetUp();
    temp.Write("prog/ql", "#!/bin/sh\necho old\n");
    // The old program is a real script marked executable, so a test can run it to prove it still
    // works.
    fs::permissions(program + "/ql", fs::perms::owner_all);
  }
  // A new program whose "ql" notes how it was started.
  void PublishProgram(std::vector<ArchiveEntry> entries = {}) {
    if (entries.empty()) {
      // The swap replaces the whole folder, so the archive has to bring its own update.ini and
      // tool library; a tool opened afterwards is loaded from there. The new script writes its
      // first argument to "started", which shows how it was launched.
      entries = {{"ql", "#!/bin/sh\necho \"new $1\" > '" + temp / "started" + "'\n", true},
                 {"common/ovr/bin/update.ini", "[Update]\nFeed=" + feed + "\n"},
                 {"common/ovr/bin/" UPDATE_TOOL_LIBRARY_NAME, TempDir::Read(QLUPDATE_TEST_LIBRARY)},
                 {"Sounds/tube.wav", "RIFF"}};
    }
    ASSERT_TRUE(WriteZip(temp / "ql-1.1.zip", entries));
    Publish("ql", "1.1.0.0", "ql-1.1.zip", TempDir::Read(temp / "ql-1.1.zip"));
  }
  int32_t Install(UpdateTool& tool) {
    int32_t status = -1;
    tool.Install(0, &status);
    return status;
  }
  ToolPtr CheckedAndFetched() {
    ToolPtr tool = Open();
    tool->InitProgram("ql", "Quillet Transfer", 0x10000, 0, 0);
    tool->SetProgramFolder(program.c_str());
    // EXPECT rather than ASSERT, because an ASSERT cannot leave a function that returns a value.
    EXPECT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_OK);
    EXPECT_EQ(Status(*tool, &UpdateTool::Fetch), UPDATE_OK);
    return tool;
  }
  std::vector<std::string> Siblings() const {
    std::vector<std::string> names;
    // Looks in the folder that holds the program folder: the unpacked new one (".prog.new.") and
    // the replaced old one (".prog.old.") are put beside it.
    for (const auto& e : fs::directory_iterator(temp.Path()))
      if (e.path().filename().string().rfind(".prog.", 0) == 0) names.push_back(e.path().filename().string());
    return names;
  }
  // Installs in a child process, as the program does before it ends; the
  // child's wait status (its exit code is the install's status).
  int InstallInChild(bool killBeforeSwap) {
    // The parent has not loaded the library when it forks here, so the child opens its own, and
    // the parent's later Open loads whatever the swap put in place.
    pid_t child = fork();
    if (child == 0) {
      // Set in the child only, so a later install from the same test is not killed as well.
      if (killBeforeSwap) setenv("QLUPDATE_TEST_KILL_BEFORE_SWAP", "1", 1);
      ToolPtr tool = CheckedAndFetched();
      // _exit runs no destructors, so the child does not clean up the temporary folder the parent
      // still uses. An exit code keeps only the low eight bits, enough for the status compared
      // here.
      _exit(Install(*tool));
    }
    int wstatus = -1;
    waitpid(child, &wstatus, 0);
    return wstatus;
  }
  std::string WaitForFile(const std::string& path) const {
    // Waits up to five seconds. An empty file counts as not ready, since the shell creates it
    // before echo has written anything.
    for (int i = 0; i < 100 && TempDir::Read(path).empty(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return TempDir::Read(path);
  }
};

TEST_F(ProgramInstallTest, TheNewFolderIsSwappedInAndStartedAsUpdated) {
  PublishProgram();
  int wstatus = InstallInChild(false);
  ASSERT_TRUE(WIFEXITED(wstatus));
  ASSERT_EQ(WEXITSTATUS(wstatus), UPDATE_OK);
  // Started only once the installing program has ended.
  EXPECT_EQ(WaitForFile(temp / "started"), "new /updated\n");
  EXPECT_TRUE(fs::exists(program + "/Sounds/tube.wav"));
  // The archive stores mode 0755 for this entry; unpacking must carry the execute bit over or the
  // new program could not start.
  EXPECT_NE(fs::status(program + "/ql").permissions() & fs::perms::owner_exec, fs::perms::none);
  // The old folder waits beside it until the updated run finishes the update.
  ASSERT_EQ(Siblings().size(), 1u);
  EXPECT_EQ(Siblings()[0].rfind(".prog.old.", 0), 0u);
  // First load of the library in this process, so the finishing step runs with the tool that came
  // in the new archive.
  ToolPtr finisher = Open();
  ASSERT_TRUE(finisher);
  int32_t finished = -1;
  finisher->FinishUpdate("ql", &finished);
  EXPECT_EQ(finished, UPDATE_OK);
  // Finishing removes the old folder, and the line below checks that the fetched archive's folder
  // went too.
  EXPECT_TRUE(Siblings().empty());
  EXPECT_FALSE(fs::exists(temp / "cache/OVR/Quillet Transfer/tmp/update/ql"));
}

TEST_F(ProgramInstallTest, AnInstallKilledBeforeTheSwapLeavesTheOldProgram) {
  PublishProgram();
  int wstatus = InstallInChild(true);
  // SIGKILL cannot be caught, so no cleanup ran in the child and the disk shows the state just
  // before the swap.
  ASSERT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL);
  // The old program is whole and runs; the unpacked folder lies beside it.
  EXPECT_EQ(TempDir::Read(program + "/ql"), "#!/bin/sh\necho old\n");
  platform::ProcessOptions quiet;
  quiet.quiet = true;
  // A run that did not start or did not end in time becomes -1 and fails, because only exit code 0
  // passes.
  EXPECT_EQ(platform::RunProcess({program + "/ql"}, 5000, quiet).value_or(-1), 0);
  ASSERT_EQ(Siblings().size(), 1u);
  EXPECT_EQ(Siblings()[0].rfind(".prog.new.", 0), 0u);
  // The next install clears what the broken one left and goes through.
  wstatus = InstallInChild(false);
  ASSERT_TRUE(WIFEXITED(wstatus));
  ASSERT_EQ(WEXITSTATUS(wstatus), UPDATE_OK);
  EXPECT_EQ(WaitForFile(temp / "started"), "new /updated\n");
  // Exactly one entry, and it is the old folder: the ".prog.new." left by the killed install is
  // gone.
  ASSERT_EQ(Siblings().size(), 1u);
  EXPECT_EQ(Siblings()[0].rfind(".prog.old.", 0), 0u);
}

TEST_F(ProgramInstallTest, ArchivesThatWouldLeaveTheFolderOrLackTheProgramChangeNothing) {
  const std::vector<std::pair<const char*, std::vector<ArchiveEntry>>> cases = {
      {"entry climbing out", {{"ql", "new", true}, {"../escaped", "x"}}},
      {"absolute entry", {{"ql", "new", true}, {"/tmp/escaped-qlupdate", "x"}}},
      {"no program in it", {{"readme.txt", "x"}}},
  };
  for (const auto& [what, entries] : cases) {
    SCOPED_TRACE(what);
    // Publish appends, so without this the second case would sign a manifest with two sections for
    // the same product.
    manifest.clear();
    PublishProgram(entries);
    // The archives are properly signed, so check and fetch succeed; the refusal has to come from
    // the install itself.
    ToolPtr tool = CheckedAndFetched();
    EXPECT_EQ(Install(*tool), UPDATE_INSTALL_FAILED);
    EXPECT_EQ(TempDir::Read(program + "/ql"), "#!/bin/sh\necho old\n");
    // Unpacking happens in a folder beside the program, so "../escaped" would land right here in
    // the temporary folder.
    EXPECT_FALSE(fs::exists(temp / "escaped"));
    EXPECT_FALSE(fs::exists("/tmp/escaped-qlupdate"));
    // A refused install must also take its half-unpacked folder away.
    EXPECT_TRUE(Siblings().empty());
  }
}

TEST_F(ProgramInstallTest, AFolderThePackageInstalledIsLeftToThePackageManagerEvenForItsOwner) {
  PublishProgram();
  // The user owns the folder and may write it (root and a package's
  // folder), but the package's install record is there.
  std::string record = temp.Write("prog/common/installed/Quillet Transfer.ini", "[Install]\nAppPath=.\n");
  ToolPtr tool = Open();
  tool->InitProgram("ql", "Quillet Transfer", 0x10000, 0, 0);
  tool->SetProgramFolder(program.c_str());
  // Refused at the check, before anything is fetched, although the feed has a newer version and
  // the folder is writable.
  EXPECT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_BY_SYSTEM);
  EXPECT_EQ(TempDir::Read(program + "/ql"), "#!/bin/sh\necho old\n");
  // Without the record the same folder is the user's to update.
  fs::remove(record);
  ToolPtr again = Open();
  again->InitProgram("ql", "Quillet Transfer", 0x10000, 0, 0);
  again->SetProgramFolder(program.c_str());
  EXPECT_EQ(Status(*again, &UpdateTool::Check), UPDATE_OK);
}

TEST_F(ProgramInstallTest, AProgramFolderOfTheSystemIsLeftToThePackageManager) {
  // Publishing writes into the temporary folder, so it must come before the next step. Where chown
  // is permitted the program folder gets another owner; otherwise the parent folder becomes
  // read-only, which rules out a swap beside it.
  PublishProgram();
  // A folder the user does not own, as a system package's is.
  ASSERT_EQ(chown(program.c_str(), 65534, 65534) == 0 || chmod(temp.Path().c_str(), 0555) == 0, true);
  ToolPtr tool = Open();
  tool->InitProgram("ql", "Quillet Transfer", 0x10000, 0, 0);
  tool->SetProgramFolder(program.c_str());
  int32_t status = Status(*tool, &UpdateTool::Check);
  // Write permission returns before anything is asserted, since a failed ASSERT would leave the
  // test with a folder that cannot be cleaned up.
  chmod(temp.Path().c_str(), 0755);
  EXPECT_EQ(status, UPDATE_BY_SYSTEM);
  tool->ShowMessage(status);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("come through the system's package manager"), std::string::npos);
  // A check that ended in a refusal does not count as a passed one, so the fetch is out of order
  // and, as the next line shows, no file arrives.
  EXPECT_EQ(Status(*tool, &UpdateTool::Fetch), UPDATE_OUT_OF_ORDER);
  EXPECT_FALSE(fs::exists(temp / "cache/OVR/Quillet Transfer/tmp/update/ql/ql-1.1.zip"));
  EXPECT_EQ(TempDir::Read(program + "/ql"), "#!/bin/sh\necho old\n");
}

TEST_F(UpdateToolTest, TheShippedToolRefusesATestKey) {
  // The staged tool knows only the project's key, whatever the environment says.
  Publish("qlx", "2.2.0.0", "qlx0202._zz", kFirmware);
  // copy_file throws when the target exists, so the test build goes first. The exchange works
  // because no tool has been opened yet and the library is not loaded.
  fs::remove(toolFolder + "/" UPDATE_TOOL_LIBRARY_NAME);
  fs::copy_file(std::string(QUILLET_STAGE_DIR) + "/common/ovr/bin/" UPDATE_TOOL_LIBRARY_NAME,
                toolFolder + "/" UPDATE_TOOL_LIBRARY_NAME);
  ToolPtr tool = Open();
  ASSERT_TRUE(tool);
  tool->InitFirmware("qlx", "Quillet Firmware", "2.1.0.18", 0);
  // The feed is intact and signed with the test's key, which the environment still announces; the
  // staged build must reject it all the same.
  EXPECT_EQ(Status(*tool, &UpdateTool::Check), UPDATE_BAD_SIGNATURE);
}

}  // namespace
}  // namespace updater_test
