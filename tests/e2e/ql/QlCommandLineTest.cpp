// ql sending from its own command line, as scripts and file managers call
// it: what reaches the card, the exit code, and what is said on standard
// error.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/stat.h>

#include "QlRun.h"
#include "platform/SingleInstance.h"

using e2e::QlSandbox;

namespace {

// These three bytes are U+FF1A, the fullwidth colon, in UTF-8.
const std::string kColon = "\xEF\xBC\x9A";  // the device's stand-in for ":"

// The two book names differ only before the colon. If either were cut there, both would become "
// Part 1.txt" and one would overwrite the other, so the test looks for both whole names, each with
// its own content, and then for the absence of the cut forms.
TEST(QlCommandLineTest, NamesWithColonsAndBackslashesArriveWholeAndApart) {
  QlSandbox box;
  std::string card = box.AttachCard();
  std::string one = box.Dir().Write("pc/Book One: Part 1.txt", "one\n");
  std::string two = box.Dir().Write("pc/Book Two: Part 1.txt", "two\n");
  std::string back = box.Dir().Write("pc/back\\slash.txt", "back\n");
  EXPECT_EQ(box.Run({"/q", "/qlfolder", "\\Colon", one, two, back}), 0) << box.Log();
  EXPECT_NE(testing_support::TempDir::Read(card + "/Colon/Book One" + kColon + " Part 1.txt").find("one"),
            std::string::npos);
  EXPECT_NE(testing_support::TempDir::Read(card + "/Colon/Book Two" + kColon + " Part 1.txt").find("two"),
            std::string::npos);
  // The bytes are U+FF3C, the fullwidth backslash. The escape ends at "s" because that is no hex
  // digit; a name going on with a letter from a to f would be swallowed by it.
  EXPECT_TRUE(std::filesystem::exists(card + "/Colon/back\xEF\xBC\xBCslash.txt"));
  EXPECT_FALSE(std::filesystem::exists(card + "/Colon/ Part 1.txt"));
  EXPECT_FALSE(std::filesystem::exists(card + "/Colon/slash.txt"));
}

TEST(QlCommandLineTest, AFolderWithALinkLoopAndAFifoEndsAndNamesWhatWasLeftOut) {
  QlSandbox box;
  std::string card = box.AttachCard();
  box.Dir().Write("pc/tree/a.txt", "a\n");
  box.Dir().Write("pc/tree/sub/b.txt", "b\n");
  std::string tree = box.Dir() / "pc/tree";
  // The target is relative to the link's own folder, so tree/sub/up leads back to tree, and a walk
  // that followed it would meet tree/sub/up/sub/up and so on.
  std::filesystem::create_directory_symlink("..", tree + "/sub/up");
  // Opening a FIFO for reading blocks until somebody writes to it, and nobody does here. The .txt
  // ending makes it look like any text file, so only its file type can tell it apart.
  ASSERT_EQ(mkfifo((tree + "/pipe.txt").c_str(), 0600), 0);
  std::string output;
  EXPECT_EQ(box.RunCapturing({"/q", tree}, output, 30000), 1) << "a hang, or the left-out FIFO not reported";
  EXPECT_NE(output.find("not sent: " + tree + "/pipe.txt"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::exists(card + "/tree/a.txt"));
  EXPECT_TRUE(std::filesystem::exists(card + "/tree/sub/b.txt"));
  EXPECT_FALSE(std::filesystem::exists(card + "/tree/sub/up")) << "the loop is not followed";
}

TEST(QlCommandLineTest, DeleteAfterSendTouchesOnlyTheFilesNamedExactlyAsGiven) {
  QlSandbox box;
  std::string card = box.AttachCard();
  std::string trail = box.Dir().Write("pc/trail.txt", "trail\n");
  std::string victim = box.Dir().Write("pc/victim.txt", "victim\n");
  // One argument, not two: "/" binds before "+", so this is the missing path, a line feed and then
  // the full path of victim.txt. Code that split its file list at line feeds would find the victim
  // as an entry of its own, send it and, with /del, delete it.
  std::string cut = box.Dir() / "pc/nonexistent\n" + victim;
  std::string output;
  // The extra space names a file that does not exist. Trimming it would turn the argument into the
  // real trail.txt, which /del would then remove.
  EXPECT_EQ(box.RunCapturing({"/q", "/del", trail + " ", cut}, output, 30000), 1) << output;
  EXPECT_TRUE(std::filesystem::exists(trail));
  EXPECT_TRUE(std::filesystem::exists(victim));
  EXPECT_FALSE(std::filesystem::exists(card + "/trail.txt"));
  EXPECT_FALSE(std::filesystem::exists(card + "/victim.txt"));
  EXPECT_NE(output.find("not sent: " + trail + " \n"), std::string::npos) << output;
  // The line feed inside the name is shown, not printed as a line end.
  EXPECT_NE(output.find("not sent: " + box.Dir() / "pc/nonexistent" + "\u240A" + victim), std::string::npos)
      << output;
}

TEST(QlCommandLineTest, ABatchCutShortByAPulledCardEndsWithOneAndNamesTheFilesLeft) {
  QlSandbox box;
  std::string card = box.AttachCard();
  // Slowed writes keep the batch going long enough for the card to be pulled in the middle of it.
  testing_support::QlCard({"fault", card, "--slow-write", "400"});
  std::vector<std::string> args{"/q", "/noprogress", "/qlfolder", "\\Six"};
  for (int i = 1; i <= 6; ++i) args.push_back(box.Dir().Write("pc/f" + std::to_string(i) + ".txt", "text\n"));
  platform::ProcessOptions options;
  options.outputFile = box.Dir() / "output.txt";
  std::vector<std::string> argv{std::string(QUILLET_STAGE_DIR) + "/ql"};
  argv.insert(argv.end(), args.begin(), args.end());
  int pid = platform::StartProcess(argv, options);
  // Once the second file shows up, the batch is past its first file and the later ones are still
  // to come.
  ASSERT_TRUE(e2e::WaitUntil([&] { return std::filesystem::exists(card + "/Six/f2.txt"); })) << box.Log();
  testing_support::QlCard({"detach", card});  // pulled while the batch runs
  EXPECT_EQ(platform::WaitForProcess(pid, 60000), 1);
  std::string output = testing_support::TempDir::Read(box.Dir() / "output.txt");
  // The last argument is f6.txt, so finding it shows that the list of unsent files reaches the end
  // of the batch and does not stop at the file being written.
  EXPECT_NE(output.find("not sent: " + args.back()), std::string::npos) << output;
}

TEST(QlCommandLineTest, UnknownSwitchesAreReportedAndNothingIsSent) {
  QlSandbox box;
  std::string card = box.AttachCard();
  std::string a = box.Dir().Write("pc/a.txt", "a\n");
  std::string output;
  EXPECT_EQ(box.RunCapturing({"/q", "/nosuchswitch", a}, output), 1);
  EXPECT_NE(output.find("\"/nosuchswitch\" is not a switch of ql"), std::string::npos) << output;
  EXPECT_NE(output.find("[/verify]"), std::string::npos) << "the usage names every switch: " << output;
  EXPECT_FALSE(std::filesystem::exists(card + "/a.txt"));
}

TEST(QlCommandLineTest, AMalformedOrUnwritableSettingsFileNeverStopsTheRun) {
  struct Case {
    std::string name;
    std::function<void(QlSandbox&)> make;
  };
  // The first file has unclosed section headings, an empty key, bytes that are not UTF-8 and a
  // word given for TSMScale. The second case puts a folder where the file belongs, which blocks
  // writing even for root, whom permission bits would not stop.
  const Case cases[] = {
      {"malformed", [](QlSandbox& box) {
         box.Dir().Write("config/OVR/Quillet Transfer/settings.ini",
                         "[Settings\n=\n\xff\xfe\x01\n[Settings]\nSounds=0 \nTSMScale=fast\n[RecentFolders\n1=\n");
       }},
      {"unwritable", [](QlSandbox& box) { std::filesystem::create_directories(box.SettingsPath()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QlSandbox box;
    std::string card = box.AttachCard();
    c.make(box);
    std::string a = box.Dir().Write("pc/a.txt", "a\n");
    // With a progress window, so the toolkit runs: no box of its own may open.
    std::string output;
    EXPECT_EQ(box.RunCapturing({"/q", a}, output, 30000), 0) << output;
    EXPECT_TRUE(std::filesystem::exists(card + "/a.txt"));
    EXPECT_EQ(box.Log().find("Error"), std::string::npos) << box.Log();
  }
  QlSandbox box;
  box.AttachCard();
  box.Dir().Write("config/OVR/Quillet Transfer/settings.ini", "[Settings]\nSounds=0 \n");
  std::string a = box.Dir().Write("pc/a.txt", "a\n");
  EXPECT_EQ(box.Run({"/q", "/noprogress", a}), 0);
  // The file written above has a space before its line end, so this text can only be found if ql
  // has read the value and written the file anew.
  EXPECT_NE(testing_support::TempDir::Read(box.SettingsPath()).find("Sounds=0\n"), std::string::npos)
      << "\"Sounds=0 \" was read as 0 and kept";
}

TEST(QlCommandLineTest, AQuietSendNeedsNoDisplayAndPrintsNothing) {
  struct Case {
    std::string name;
    bool display;
    std::vector<std::string> switches;
  };
  const Case cases[] = {
      {"no display", false, {"/q"}},
      {"no display, progress asked for", false, {}},
      {"display, quiet without progress", true, {"/q", "/noprogress"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QlSandbox box;
    std::string card = box.AttachCard();
    // Declared outside the if so that the variables stay unset until the end of this round;
    // objects local to that block would be gone before ql starts.
    std::optional<e2e::UnsetEnv> x, wayland;
    if (!c.display) {
      x.emplace("DISPLAY");
      wayland.emplace("WAYLAND_DISPLAY");
    }
    std::string a = box.Dir().Write("pc/a.txt", "a\n");
    std::vector<std::string> args = c.switches;
    args.push_back(a);
    std::string output;
    EXPECT_EQ(box.RunCapturing(args, output), 0);
    EXPECT_EQ(output, "") << "no toolkit warnings, no assertions";
    EXPECT_TRUE(std::filesystem::exists(card + "/a.txt"));
  }
}

TEST(QlCommandLineTest, ASecondSendWhileACommandLineSendRunsEndsWithTwo) {
  QlSandbox box;
  std::string card = box.AttachCard();
  testing_support::QlCard({"fault", card, "--slow-write", "500"});
  // 2 MiB in 16 pieces is 128 KiB a piece, and at half a second each the send lasts about 8
  // seconds.
  std::string big = box.Dir().Write("pc/big.txt", std::string(2 * 1024 * 1024, 'x'));
  int first = box.Start({"/q", "/noprogress", big});
  // The 2 MB go out in 16 pieces of half a second each.
  ASSERT_TRUE(e2e::WaitUntil(
      [&] { return platform::IsInstanceRunning(platform::kTransferInstanceName, box.RuntimeFolder()); }));
  // The lock is held before the copying is done, so this wait lets the send get about three pieces
  // along, with some 6 seconds left for the second ql to run into it.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  std::string b = box.Dir().Write("pc/b.txt", "b\n");
  std::string output;
  // Busy has an exit code of its own, 2, which lets a script tell it from the 1 of files not sent.
  EXPECT_EQ(box.RunCapturing({"/q", b}, output), 2);
  EXPECT_NE(output.find("busy"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(card + "/b.txt"));
  kill(first, SIGTERM);
  EXPECT_TRUE(platform::WaitForProcess(first, 20000).has_value()) << "SIGTERM ends a command-line send";
  EXPECT_FALSE(std::filesystem::exists(card + "/big.txt")) << "stopped before the file was whole";
}

}  // namespace
