// The main window's update flows against a scripted update tool and device:
// which tool steps run, what the user is told, what is sent, when the
// program ends. The rules on their own come first.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include "../app/FakeComponents.h"
#include "app/CQLUI.h"
#include "app/OptionsPages.h"
#include "core/ScriptedPrompter.h"
#include "app/SettingsWindows.h"
#include "support/FakeView.h"
#include "support/TempDir.h"
#include "resources/ids.h"
#include "update/FirmwareRules.h"

namespace {

using core::PromptResult;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Checks the pure rules for versions, file names and reader numbers, then drives app::CQLUI
// through its firmware, program and reader updates. The window gets a tool from the scripted host,
// reads a status from each step, and on that decides whether to go on, what to say and whether the
// program ends. The host, tool, progress window and notice note what was asked of them, and the
// tests compare these notes with the expected order. Host and progress are shared by a whole test,
// so the loops over cases put a fresh host in place and clear what they count.
TEST(FirmwareRules, VersionsBelowTheMinimumNeedAnUpdate) {
  const std::map<std::string, bool> cases = {
      {"2.1.0.17", true}, {"2.1.0.18", false}, {"2.2.0.0", false}, {"1.9.9.9", true},
      {"2.1.1.0", false}, {"2.0.99.99", true}, {"3", false}, {"", true}};
  for (const auto& [version, needed] : cases) EXPECT_EQ(update::NeedsFirmwareUpdate(version), needed) << version;
}

TEST(FirmwareRules, OnlyQlxFilesWithTheZzExtensionAreFirmware) {
  // The name after the last "/" or backslash decides, without regard to case: it must start with
  // the prefix and end in "._zz". A folder called dir.qlx does no harm, a colon in the name
  // refuses it, and nothing is required between prefix and extension.
  const std::map<std::string, bool> cases = {
      {"/home/u/QLX0201._ZZ", true}, {"/home/u/qlx0201._zz", true}, {"/home/u/qlx0201.zz", false},
      {"/home/u/a-qlx0201._zz", false}, {"/home/u/qlx0201._zz.txt", false}, {"C:\\fw\\Qlx9._zZ", true},
      {"/home/u/qlx:0201._zz", false}, {"/home/u/dir.qlx/qlx1._zz", true}, {"qlx._zz", true}};
  for (const auto& [path, firmware] : cases) EXPECT_EQ(update::IsFirmwareFileName(path, "qlx"), firmware) << path;
}

TEST(FirmwareRules, ReadersBelow1060AreTooOld) {
  // The first number outranks the second: with 0x10000 the second must reach 0x60000, while
  // 0x20000 is new enough even with 0.
  EXPECT_TRUE(update::ReaderNeedsUpdate(0x10000, 0x50009));
  EXPECT_FALSE(update::ReaderNeedsUpdate(0x10000, 0x60000));
  EXPECT_FALSE(update::ReaderNeedsUpdate(0x10000, 0x60001));
  EXPECT_FALSE(update::ReaderNeedsUpdate(0x20000, 0));
}

// A tool whose answers the test sets; every call is noted.
class ScriptedTool : public UpdateTool {
 public:
  int32_t check = UPDATE_OK, fetch = UPDATE_OK, install = UPDATE_OK;
  std::deque<int32_t> checks;  // answers of the first checks, before `check`
  std::string fetched = "/tmp/cache/qlx0202._zz";
  std::vector<std::string> calls;
  UpdateMessageFunction show = nullptr;
  void* context = nullptr;

  // The two version numbers are noted in hex without a prefix, so 0x10000 and 0x50009 appear as
  // "10000 50009". The last argument is not noted.
  void InitProgram(const char* s, const char* p, uint32_t h, uint32_t l, int32_t) override {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %x %x", h, l);
    calls.push_back(std::string("InitProgram ") + s + " " + p + buf);
  }
  void SetCheckOptions(int32_t a, int32_t b) override {
    calls.push_back("SetCheckOptions " + std::to_string(a) + " " + std::to_string(b));
  }
  // Goes back through the function the window gave to CreateTool, which is how "tool message 4"
  // ends up among the prompter's texts.
  void ShowMessage(int32_t status) override {
    calls.push_back("ShowMessage " + std::to_string(status));
    if (show) show(context, ("tool message " + std::to_string(status)).c_str());
  }
  // The call is noted before any waiting, so a check that was stopped still shows in the list.
  void Check(int32_t* s) override {
    calls.push_back("Check");
    // A stopped check returns before taking a scripted answer, so the queue keeps its front for
    // the next check.
    if (!WaitOnFeed()) {
      *s = UPDATE_STOPPED;
      return;
    }
    *s = check;
    // Queued answers win over `check`: with {UPDATE_NONE_NEWER, UPDATE_OK} the first check gets
    // the one and the second the other, and later ones fall back to `check`.
    if (!checks.empty()) *s = checks.front(), checks.pop_front();
  }
  void Fetch(int32_t* s) override { calls.push_back("Fetch"), *s = fetch; }
  void Install(int32_t, int32_t* s) override { calls.push_back("Install"), *s = install; }
  // The pointer leads into `fetched` itself and holds good until that string is changed or the
  // host is replaced.
  void GetFetchedPath(const char** p) override { *p = fetched.c_str(); }
  void SetProgramFolder(const char* f) override { calls.push_back(std::string("SetProgramFolder ") + f); }
  void InitFirmware(const char* s, const char* p, const char* v, int32_t) override {
    calls.push_back(std::string("InitFirmware ") + s + " " + p + " " + v);
  }
  void FinishUpdate(const char* s, int32_t* st) override { calls.push_back(std::string("FinishUpdate ") + s), *st = 0; }
  void Release() override {}
  const char* MessageText(int32_t) override { return ""; }
  // A slow feed: each check waits this many times, asking the host each time.
  int waitsPerCheck = 0;
  int waited = 0;
  UpdateWaitFunction wait = nullptr;
  void* waitContext = nullptr;
  void SetWaitFunction(UpdateWaitFunction w, void* c) override { wait = w, waitContext = c; }
  // Asks the host before counting, so a refusal at the very first wait leaves `waited` at 0. The
  // count runs on over several checks: two checks of 50 waits give 100. With no wait function set,
  // the waits pass at once.
  bool WaitOnFeed() {
    for (int i = 0; i < waitsPerCheck; ++i, ++waited)
      if (wait && wait(waitContext) != 0) return false;
    return true;
  }
};

// The tool is a member, so assigning a fresh ScriptedHost() resets host and tool in place and the
// pointer a window holds stays valid. Do this between updates, not while one is using the tool.
class ScriptedHost : public update::UpdateHost {
 public:
  ScriptedTool tool;
  bool canCreate = true;
  int created = 0, released = 0;
  bool versionKnown = true;
  std::string version = "2.1.0.18";
  bool sendWorks = true;
  std::vector<std::string> sent;
  int sleptMs = 0;

  // A refusal returns before the count, so `created` and `released` both stay 0 and still match.
  UpdateTool* CreateTool(UpdateMessageFunction show, void* context) override {
    if (!canCreate) return nullptr;
    ++created;
    tool.show = show;
    tool.context = context;
    return &tool;
  }
  // The tool is counted as returned but not destroyed, which lets a test read its calls after the
  // update has ended.
  void ReleaseTool(UpdateTool*) override { ++released; }
  // The version is written even when the answer is false, so a caller must go by the return value
  // and not by the text.
  bool FirmwareVersion(std::string& v) override {
    v = version;
    return versionKnown;
  }
  // The path is noted before the outcome is known, so a send the device refused also counts as
  // one.
  bool SendFirmware(const std::string& path) override {
    sent.push_back(path);
    return sendWorks;
  }
  // Adds the time up instead of passing it, so a wait of 20 seconds costs the test nothing.
  void Sleep(int ms) override { sleptMs += ms; }
};

// Open must hand over an object the caller will delete, and this one belongs to the fixture. So it
// gives out a small Forward that passes the calls back here, where the notes outlive the window
// that made them.
class FakeProgress : public app::ProgressWindow, public app::ProgressFactory {
 public:
  std::vector<std::string> opened;
  std::vector<std::pair<int, int>> updates;
  bool cancelPressed = false;
  std::unique_ptr<app::ProgressWindow> Open(const std::string& caption, bool cancelVisible) override {
    opened.push_back(caption + (cancelVisible ? " with Cancel" : " without Cancel"));
    return std::unique_ptr<app::ProgressWindow>(new Forward(*this));
  }
  // The step is noted even when the answer is false, which is what lets a test see a caller going
  // on after Cancel.
  bool Update(int position, int range) override {
    updates.emplace_back(position, range);
    return !cancelPressed;
  }
  bool WasCancelled() const override { return cancelPressed; }
  void SetText(const std::string&) override {}
  void SetCaption(const std::string&) override {}

 private:
  // Holds a plain reference, so it must not outlive the FakeProgress that opened it.
  struct Forward : app::ProgressWindow {
    explicit Forward(FakeProgress& p) : p(p) {}
    bool Update(int a, int b) override { return p.Update(a, b); }
    bool WasCancelled() const override { return p.WasCancelled(); }
    void SetText(const std::string&) override {}
    void SetCaption(const std::string&) override {}
    FakeProgress& p;
  };
};

const std::string kSent =
    "The new firmware has successfully been sent to the Quillet.\nThe update process will start when you disconnect "
    "the Quillet from the USB port.";
const std::string kUpdateError = "Error updating the Quillet firmware.";
// Serves both as the notice's text and as the message box text when no dialogs are set.
const std::string kDisconnect =
    "The firmware update has been successfully sent to the Quillet.\n\nPlease disconnect your Quillet now so the "
    "update may be installed.";

using End = app::DisconnectNoticeEnd;

// The window's notice after a firmware update: each showing ends as the next
// scripted end (Escape once they ran out), unless the device went away while
// it was up; `whileShown` runs while it is up, as a device change would.
class ScriptedNotice : public app::DeviceDialogs {
 public:
  std::deque<End> ends;
  std::function<void()> whileShown;
  std::vector<std::string> shown;  // caption|text
  int closes = 0;

  bool EditProperties(app::FileProperties&) override { return false; }
  bool AskNewFolderName(std::string&) override { return false; }
  End ShowDisconnectNotice(const std::string& caption, const std::string& text) override {
    shown.push_back(caption + "|" + text);
    up_ = true;
    // Reset for each showing, or a close from an earlier one would end the next as DeviceGone.
    closedByDevice_ = false;
    if (whileShown) whileShown();
    up_ = false;
    // Looked at before the scripted ends, so a removal wins over a waiting Enter and leaves the
    // queue untouched.
    if (closedByDevice_) return End::DeviceGone;
    if (ends.empty()) return End::Escape;
    End end = ends.front();
    ends.pop_front();
    return end;
  }
  // Each call counts, but it ends a showing only if made while the notice is up, that is from
  // within `whileShown`.
  void CloseDisconnectNotice() override {
    ++closes;
    if (up_) closedByDevice_ = true;
  }

 private:
  bool up_ = false;
  bool closedByDevice_ = false;
};

// Members are built in the order they stand: `home` must exist before the three environment paths
// made from it, and those are set before `utilities` and `window` are built. Moving `window` above
// what its constructor takes would hand it references to objects not yet built.
class UpdateFlowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.SetUpdateHost(&host);
    window.SetProgressFactory(&progress);
    // Any handle but 0 stands for a connected Quillet; tests set it to 0 to take the device away.
    components.deviceHandle = 7;
    ASSERT_TRUE(window.InitializeComponents());
    // Connecting may already have said something, and the tests compare the full list of texts.
    prompter.Clear();
  }
  // A copy, so it stays as it was when the host is replaced afterwards.
  std::vector<std::string> Calls() const { return host.tool.calls; }

  TempDir home;
  ScopedEnv data{"XDG_DATA_HOME", home / "data"};
  ScopedEnv config{"XDG_CONFIG_HOME", home / "config"};
  ScopedEnv cache{"XDG_CACHE_HOME", home / "cache"};
  core::ProgramUtilities utilities{std::string(QUILLET_STAGE_DIR) + "/ql"};
  core::ScriptedPrompter prompter;
  testing_support::FakeComponents components;
  app::CQLUI window{utilities, prompter, &components};
  ScriptedHost host;
  FakeProgress progress;
};

TEST_F(UpdateFlowsTest, FirmwareFromTheToolIsSentWaitedForAndAnnounced) {
  // Starts at the opposite of what is expected, so the update itself must set it.
  bool sent = false;
  EXPECT_EQ(window.UpdateFirmware(false, &sent), 1);
  EXPECT_TRUE(sent);
  // There is no Install among the steps: the fetched file goes to the device through the host's
  // SendFirmware. The version at the end of the first call is the one the host reported for the
  // device.
  const std::vector<std::string> expected = {"InitFirmware qlx Quillet Firmware 2.1.0.18",
                                             "SetProgramFolder " + std::string(QUILLET_STAGE_DIR), "Check", "Fetch"};
  EXPECT_EQ(Calls(), expected);
  EXPECT_EQ(host.sent, std::vector<std::string>{host.tool.fetched});
  // The wait: 20 steps of one second, without Cancel.
  EXPECT_EQ(progress.opened, std::vector<std::string>{"Sending Firmware Update without Cancel"});
  ASSERT_EQ(progress.updates.size(), 20u);
  // The last step is 19 of 20, so the position does not reach the range.
  EXPECT_EQ(progress.updates.back(), std::make_pair(19, 20));
  EXPECT_EQ(host.sleptMs, 20000);
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{kSent});
  // Each tool taken from the host must be given back, on this path and on the failing ones below.
  EXPECT_EQ(host.created, host.released);
}

// Options, Firmware...: after the send the sheet stays open and the program
// runs on; the message tells that the update starts when the Quillet is
// unplugged.
TEST_F(UpdateFlowsTest, FirmwareFromTheOptionsSheetLeavesTheSheetOpen) {
  // Stands in for the open sheet: the firmware action is called from inside RunOptionsSheet, as a
  // press of the button would do while the sheet is still up.
  struct Sheet : app::SettingsWindows {
    bool RunOptionsSheet(app::OptionsSheetModel& model, app::OptionsActions& actions) override {
      EXPECT_TRUE(model.advanced.connected) << "the button is enabled";
      actions.UpdateFirmware();
      return false;
    }
    void ShowAbout(const std::vector<app::AboutLine>&) override {}
    void ShowLibraryInfo(const std::string&) override {}
  } sheet;
  // Set so that a wrongly shown notice would be caught here; without dialogs it would come as a
  // message box instead.
  ScriptedNotice notice;
  window.SetDialogs(&notice);
  window.SetSettingsWindows(&sheet);
  window.OnCommand(res::IDC_OPTIONS);
  EXPECT_EQ(host.sent, std::vector<std::string>{host.tool.fetched});
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{kSent});
  EXPECT_TRUE(notice.shown.empty()) << "no notice that ends the program";
  EXPECT_FALSE(window.QuitRequested());
}

TEST_F(UpdateFlowsTest, PressingCancelDoesNotShortenTheWait) {
  // Update now answers false at every step, and still the loop must make 20 steps and sleep 20
  // times 1000 ms.
  progress.cancelPressed = true;
  window.ShowFirmwareWait();
  EXPECT_EQ(progress.updates.size(), 20u);
  EXPECT_EQ(host.sleptMs, 20000);
}

// One row: `script` bends a fresh host, and the rest is what must come of it. `result` and `sent`
// differ in meaning: 1 with `sent` false is an update that did not fail but had nothing to send.
struct FirmwareCase {
  const char* what;
  bool quiet;
  std::function<void(ScriptedHost&)> script;
  int result;
  bool sent;
  std::vector<std::string> messages;
};

TEST_F(UpdateFlowsTest, EachFirmwareStatusEndsAsItShould) {
  // Quiet does more than drop the texts: an unknown version gives 0 when asked for aloud but 1
  // when quiet, so a quiet caller does not take it for a failure. A bad signature stays 0 either
  // way. UPDATE_ALREADY_FETCHED goes on to the send just as UPDATE_OK does.
  const std::vector<FirmwareCase> cases = {
      {"tool missing", false, [](ScriptedHost& h) { h.canCreate = false; }, 0, false,
       {"Unable to start the update tool."}},
      {"tool missing, quiet", true, [](ScriptedHost& h) { h.canCreate = false; }, 0, false, {}},
      {"version unknown", false, [](ScriptedHost& h) { h.versionKnown = false; }, 0, false,
       {"Error getting current firmware version."}},
      {"version unknown, quiet", true, [](ScriptedHost& h) { h.versionKnown = false; }, 1, false, {}},
      {"nothing newer", false, [](ScriptedHost& h) { h.tool.check = UPDATE_NONE_NEWER; }, 1, false, {}},
      {"check refused but no failure", false, [](ScriptedHost& h) { h.tool.check = UPDATE_BY_SYSTEM; }, 1, false,
       {"tool message 1"}},
      {"bad signature", false, [](ScriptedHost& h) { h.tool.check = UPDATE_BAD_SIGNATURE; }, 0, false,
       {"tool message 4"}},
      {"bad signature, quiet", true, [](ScriptedHost& h) { h.tool.check = UPDATE_BAD_SIGNATURE; }, 0, false, {}},
      {"already fetched goes on", true, [](ScriptedHost& h) { h.tool.check = UPDATE_ALREADY_FETCHED; }, 1, true, {}},
      {"changed file", false, [](ScriptedHost& h) { h.tool.fetch = UPDATE_WRONG_HASH; }, 0, false,
       {"tool message 7"}},
      {"stalled feed, quiet", true, [](ScriptedHost& h) { h.tool.fetch = UPDATE_TIMED_OUT; }, 0, false, {}},
      {"device refuses", false, [](ScriptedHost& h) { h.sendWorks = false; }, 0, false,
       {"Error updating the Quillet firmware."}},
      {"sent, quiet: the wait but not the text", true, [](ScriptedHost&) {}, 1, true, {}},
  };
  for (const FirmwareCase& c : cases) {
    SCOPED_TRACE(c.what);
    host = ScriptedHost();
    c.script(host);
    prompter.Clear();
    progress.updates.clear();
    // Set to the wrong answer first, so a path that returns early without writing it fails its
    // row.
    bool sent = !c.sent;
    EXPECT_EQ(window.UpdateFirmware(c.quiet, &sent), c.result);
    EXPECT_EQ(sent, c.sent);
    std::vector<std::string> texts = prompter.Texts();
    // The device library's own words come first when it refused the file.
    if (!c.quiet && c.what == std::string("device refuses") && !texts.empty()) texts.erase(texts.begin());
    EXPECT_EQ(texts, c.messages);
    // The wait belongs to a send that worked: 20 steps then, and none after a refusal.
    EXPECT_EQ(progress.updates.size(), c.sent ? 20u : 0u);
    // The refusing device is the one row where a send was tried although `sent` stays false.
    EXPECT_EQ(host.sent.size(), c.sent || c.what == std::string("device refuses") ? 1u : 0u);
    EXPECT_EQ(host.created, host.released);
  }
}

TEST_F(UpdateFlowsTest, TooOldFirmwareAsksAndUpdatesOnOk) {
  struct Case {
    std::string version;
    core::PromptResult answer;
    bool asked, updated;
  };
  const std::vector<Case> cases = {{"2.1.0.17", core::PromptResult::Ok, true, true},
                                   {"2.1.0.17", core::PromptResult::Cancel, true, false},
                                   {"1.9.9.9", core::PromptResult::Ok, true, true},
                                   {"2.1.0.18", core::PromptResult::Ok, false, false},
                                   {"2.2.0.0", core::PromptResult::Ok, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version + (c.answer == core::PromptResult::Ok ? " OK" : " Cancel"));
    // Prompter and window are new for each row, since a quit request or an unused answer would
    // otherwise carry over into the next.
    core::ScriptedPrompter answers;
    app::CQLUI w(utilities, answers, &components);
    w.SetProgressFactory(&progress);
    ASSERT_TRUE(w.InitializeComponents());
    host = ScriptedHost();
    host.version = c.version;
    w.SetUpdateHost(&host);
    ScriptedNotice notice;  // left with Escape
    w.SetDialogs(&notice);
    // What the connection at start said (this test's device has no notes) is not the check's.
    answers.Clear();
    // Answers are used in the order of the prompts, so the one to the question must be queued
    // before the one to the text after sending.
    answers.Answer(c.answer);
    answers.Answer(core::PromptResult::Ok);  // the text after sending
    w.CheckFirmwareRequired();
    std::vector<std::string> texts = answers.Texts();
    // rfind from position 0 tests only how the text begins; the rest of the question is left free.
    EXPECT_EQ(!texts.empty() && texts[0].rfind("A Quillet firmware update is required", 0) == 0, c.asked);
    EXPECT_EQ(host.sent.size(), c.updated ? 1u : 0u);
    EXPECT_EQ(w.QuitRequested(), c.updated);
    EXPECT_EQ(notice.shown.size(), c.updated ? 1u : 0u);
    if (c.updated) {
      // The first text is compared with itself, so this pins the number of texts and the second
      // one.
      EXPECT_EQ(texts, (std::vector<std::string>{texts[0], kSent}));
      EXPECT_EQ(notice.shown[0], "Please Disconnect|" + kDisconnect);
    }
  }
  // Without a device nothing is asked.
  components.deviceHandle = 0;
  app::CQLUI away(utilities, prompter, &components);
  ASSERT_TRUE(away.InitializeComponents());
  away.SetUpdateHost(&host);
  // Old enough to bring the question if a device were there, so the silence comes from the missing
  // device alone.
  host.version = "1.0.0.0";
  prompter.Clear();
  away.CheckFirmwareRequired();
  EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(UpdateFlowsTest, TheDisconnectNoticeComesBackOnEnterAndEndsTheProgramOnEscape) {
  // `showings` is one more than the number of Enters, because the Escape that ends the loop needs
  // a showing of its own.
  struct Case {
    const char* what;
    std::deque<End> ends;
    size_t showings;
  };
  const std::vector<Case> cases = {
      {"Escape at once", {End::Escape}, 1},
      {"Enter twice, then Escape", {End::Enter, End::Enter, End::Escape}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::CQLUI w(utilities, prompter, &components);
    ScriptedNotice notice;
    notice.ends = c.ends;
    std::vector<bool> awaiting;
    // The flag is read while the notice is up; after AwaitDisconnect has returned it would already
    // be false.
    notice.whileShown = [&] { awaiting.push_back(w.AwaitingDisconnection()); };
    w.SetDialogs(&notice);
    prompter.Clear();
    w.AwaitDisconnect();
    // The constructor takes count and value: 3 showings mean three equal entries.
    EXPECT_EQ(notice.shown, std::vector<std::string>(c.showings, "Please Disconnect|" + kDisconnect));
    EXPECT_EQ(awaiting, std::vector<bool>(c.showings, true));
    EXPECT_TRUE(prompter.Texts().empty());  // no message box besides the notice
    EXPECT_TRUE(w.QuitRequested());
    EXPECT_FALSE(w.AwaitingDisconnection());
  }
}

TEST_F(UpdateFlowsTest, UnpluggingTheQuilletClosesTheNoticeAndEndsTheProgram) {
  // The main window is disabled under the notice; the removal is still handled at once.
  testing_support::FakeView view;
  ScriptedNotice notice;
  window.SetView(&view);
  window.SetDialogs(&notice);
  // Two Enters would bring the notice back twice, so a single showing proves that the removal
  // outranks them.
  notice.ends = {End::Enter, End::Enter};  // the user would keep it up
  // Starts as true so that the test fails if `whileShown` is never run.
  bool closedUnderTheNotice = true;
  // Plays the removal as it would happen under a modal notice: main window disabled, handle gone,
  // then the connection check. That check must close the notice and put off closing the view until
  // AwaitDisconnect has the notice's end.
  notice.whileShown = [&] {
    view.enabled = false;
    components.deviceHandle = 0;
    window.CheckDeviceConnection();
    // The main window is closed only after the notice is gone.
    closedUnderTheNotice = view.closed;
    // Enabled again before the notice returns, as a modal window does for its owner when it ends.
    view.enabled = true;
  };
  window.AwaitDisconnect();
  EXPECT_EQ(notice.shown.size(), 1u);
  EXPECT_EQ(notice.closes, 1);
  EXPECT_FALSE(closedUnderTheNotice);
  EXPECT_FALSE(window.IsConnected());
  EXPECT_TRUE(window.QuitRequested());
  EXPECT_TRUE(view.closed);
  EXPECT_FALSE(window.AwaitingDisconnection());
}

TEST_F(UpdateFlowsTest, WithoutTheWindowsDialogsAMessageBoxAsksToDisconnect) {
  // No dialogs are set in this test, so the message box takes over. OK plays the part of Enter and
  // Cancel that of Escape: two OKs and a Cancel make three boxes.
  prompter.Answer(core::PromptResult::Ok);
  prompter.Answer(core::PromptResult::Ok);
  prompter.Answer(core::PromptResult::Cancel);
  window.AwaitDisconnect();
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>(3, kDisconnect));
  EXPECT_EQ(prompter.Messages()[0].options.caption, "Please Disconnect");
  EXPECT_TRUE(window.QuitRequested());
  EXPECT_FALSE(window.AwaitingDisconnection());
}

TEST_F(UpdateFlowsTest, AFirmwareFileFirstOnTheCommandLineIsSentAsFirmware) {
  const std::string firmware = home.Write("QLX0201._ZZ", "QUILLET FIRMWARE\nVersion=2.2.0.0\n");
  const std::string book = home.Write("book.txt", "text");
  struct Case {
    // The command line's files in order; `handled` tells whether the first one was taken as
    // firmware and `result` whether the send worked.
    std::vector<std::string> list;
    bool sendWorks;
    int handled, result;
    std::vector<std::string> messages;
  };
  // Firmware behind a book is left alone, and so is a name that ends in ".zz". A refused send is
  // still handled, 1, but its result is 0.
  const std::vector<Case> cases = {
      {{firmware, book}, true, 1, 1, {kSent}},
      {{book, firmware}, true, 0, 0, {}},
      {{home / "qlx0201.zz"}, true, 0, 0, {}},
      {{firmware}, false, 1, 0, {kUpdateError}},
  };
  window.SetQuiet(true);  // the outcome is told even with the switch "q"
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.front());
    host = ScriptedHost();
    host.sendWorks = c.sendWorks;
    prompter.Clear();
    // Neither 0 nor 1, so the call must write the result even when it does not handle the list.
    int result = -1;
    EXPECT_EQ(window.TryInstallFirmwareFile(c.list, result), c.handled);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(prompter.Texts(), c.messages);
    // A handled file reaches the host once whether or not the send works, which is why this goes
    // by `handled` and not by `result`.
    EXPECT_EQ(host.sent, c.handled ? std::vector<std::string>{firmware} : std::vector<std::string>{});
  }
}

// The three statuses are what the tool answers at each step; a step after a failing one is not
// reached, so its 0 has no effect.
struct SoftwareCase {
  const char* what;
  int32_t check, fetch, install;
  int result;
  std::vector<std::string> steps;   // after the two set-up calls
  std::vector<std::string> messages;  // when not quiet
};

TEST_F(UpdateFlowsTest, EachSoftwareStatusEndsAsItShould) {
  // Status 0 goes on to the next step, 12 at the check and 13 at any step end without a word, and
  // the others here go through ShowMessage. For instance fetch 7 gives Check, Fetch, ShowMessage 7
  // and no Install. The result is 1 only once the install has worked.
  const std::vector<SoftwareCase> cases = {
      {"installed", 0, 0, 0, 1, {"Check", "Fetch", "Install"}, {}},
      {"nothing newer", 12, 0, 0, 0, {"Check"}, {}},
      {"check 13", 13, 0, 0, 0, {"Check"}, {}},
      {"by the system", 1, 0, 0, 0, {"Check", "ShowMessage 1"}, {"tool message 1"}},
      {"fetch 13", 0, 13, 0, 0, {"Check", "Fetch"}, {}},
      {"changed file", 0, 7, 0, 0, {"Check", "Fetch", "ShowMessage 7"}, {"tool message 7"}},
      {"install 13", 0, 0, 13, 0, {"Check", "Fetch", "Install"}, {}},
      {"install failed", 0, 0, 11, 0, {"Check", "Fetch", "Install", "ShowMessage 11"}, {"tool message 11"}},
  };
  for (bool quiet : {false, true}) {
    for (const SoftwareCase& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (quiet ? ", quiet" : ""));
      host = ScriptedHost();
      host.tool.check = c.check;
      host.tool.fetch = c.fetch;
      host.tool.install = c.install;
      prompter.Clear();
      EXPECT_EQ(window.UpdateSoftware(quiet), c.result);
      // Numbers are in hex, as InitProgram notes them.
      std::vector<std::string> expected = {"InitProgram ql Quillet Transfer 10000 0",
                                           "SetProgramFolder " + std::string(QUILLET_STAGE_DIR)};
      // When quiet the window does not call ShowMessage at all, so those steps drop out of the
      // expected calls and not just out of the texts.
      for (const std::string& s : c.steps)
        if (!quiet || s.rfind("ShowMessage", 0) != 0) expected.push_back(s);
      EXPECT_EQ(Calls(), expected);
      EXPECT_EQ(prompter.Texts(), quiet ? std::vector<std::string>{} : c.messages);
      EXPECT_EQ(host.created, host.released);
    }
  }
  // Kept out of the table because without a tool there are no set-up calls to compare.
  host = ScriptedHost();
  host.canCreate = false;
  prompter.Clear();
  EXPECT_EQ(window.UpdateSoftware(false), 0);
  EXPECT_EQ(prompter.Texts(), std::vector<std::string>{"Unable to start the update tool."});
}

TEST_F(UpdateFlowsTest, TheStartUpCheckRunsInItsOrder) {
  // `toolsCreated` shows how far the check got, as the firmware and the program checks each take a
  // tool of their own: 0 for not started, 1 for firmware only, 2 for both.
  struct Case {
    const char* what;
    bool updatedRun;
    long updateAtStartup;
    std::function<void(ScriptedHost&)> script;
    bool ended;
    int toolsCreated;
    bool noticed = false;  // the notice to unplug the Quillet was shown
  };
  // Firmware comes first, and the program is checked only when the firmware has nothing newer.
  // Both tools are the same scripted object, so {UPDATE_NONE_NEWER, UPDATE_OK} answers the
  // firmware check and then the program's. A firmware check that fails ends the round at one tool,
  // and the start goes on.
  const std::vector<Case> cases = {
      {"off in the settings", false, 0, [](ScriptedHost&) {}, false, 0},
      {"an updated run", true, 1, [](ScriptedHost&) {}, false, 0},
      {"firmware sent: wait for the disconnection", false, 1, [](ScriptedHost&) {}, true, 1, true},
      {"firmware 12, program installed: the program ends", false, 1,
       [](ScriptedHost& h) { h.tool.checks = {UPDATE_NONE_NEWER, UPDATE_OK}; }, true, 2},
      {"firmware 12, program 12: the start goes on", false, 1,
       [](ScriptedHost& h) { h.tool.check = UPDATE_NONE_NEWER; }, false, 2},
      {"firmware failed: nothing more", false, 1,
       [](ScriptedHost& h) { h.tool.check = UPDATE_FEED_UNREACHABLE; }, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::CQLUI w(utilities, prompter, &components);
    host = ScriptedHost();
    c.script(host);
    w.SetUpdateHost(&host);
    w.SetUpdated(c.updatedRun);
    w.Settings().UpdateAtStartup = c.updateAtStartup;
    ScriptedNotice notice;  // left with Escape, if it comes
    w.SetDialogs(&notice);
    prompter.Clear();
    bool ended = w.RunStartupUpdateCheck();
    EXPECT_EQ(notice.shown.size(), c.noticed ? 1u : 0u);
    EXPECT_EQ(host.created, c.toolsCreated);
    EXPECT_EQ(ended, c.ended);
    // The return value and the quit request must agree, or the caller would go on starting a
    // program that is about to end.
    EXPECT_EQ(w.QuitRequested(), c.ended);
    // The quiet check shows the wait but not text 110.
    for (const std::string& text : prompter.Texts()) EXPECT_NE(text, kSent);
  }
}

TEST_F(UpdateFlowsTest, ASlowFeedKeepsTheWindowAnsweringAndAnEndRequestStopsIt) {
  window.Settings().UpdateAtStartup = 1;
  // Nothing newer for the firmware lets the program check run too, so the feed is waited for
  // twice.
  host.tool.check = UPDATE_NONE_NEWER;
  host.tool.waitsPerCheck = 50;  // five seconds of a trickling feed per check
  EXPECT_FALSE(window.RunStartupUpdateCheck());
  EXPECT_EQ(host.tool.waited, 100) << "both checks waited to their end";
  ASSERT_EQ(progress.opened.size(), 2u) << "a check that takes a moment shows its progress window";
  EXPECT_EQ(progress.opened[0], "Checking for Updates with Cancel");
  // Set below the 100 waits, which leaves room for those that pass before the progress window
  // opens.
  EXPECT_GE(progress.updates.size(), 90u) << "events ran while the feed was waited for";

  std::atomic<bool> stop{false};
  window.SetStopSignal(&stop);
  host = ScriptedHost();
  // Far more waits than a stop could need, so a check that ignored the signal would show a large
  // `waited`.
  host.tool.waitsPerCheck = 1000000;
  host.tool.checks = {UPDATE_NONE_NEWER};
  // Raised before the check starts, so the first question to the wait function must already answer
  // with a stop.
  stop = true;  // SIGTERM arrived
  // False although the program is to end: the return value speaks for the update, and the update
  // did not end it.
  EXPECT_FALSE(window.RunStartupUpdateCheck());
  EXPECT_EQ(host.tool.waited, 0) << "the first wait stops the check";
  EXPECT_TRUE(prompter.Texts().empty());
}

TEST_F(UpdateFlowsTest, TheUpdatedRunSaysTheNewVersionAndFinishes) {
  window.SetQuiet(true);  // forced: said even with the switch "q"
  window.ReportUpdated(false);
  // With true the restart text takes the place of the version text: two calls give two messages,
  // not three.
  window.ReportUpdated(true);
  EXPECT_EQ(prompter.Texts(),
            (std::vector<std::string>{"Quillet Transfer has been successfully updated to version 1.0.0.0.",
                                      "You must restart your computer before you can\nuse this updated version of "
                                      "Quillet Transfer."}));
  window.FinishUpdate();
  // Both kinds of update are finished, the program's under "ql" before the firmware's under
  // "qlfw".
  EXPECT_EQ(Calls(), (std::vector<std::string>{"FinishUpdate ql", "FinishUpdate qlfw"}));
}

TEST_F(UpdateFlowsTest, TheReaderOfferAsksAndInstallsOnYes) {
  struct Case {
    const char* what;
    int32_t check, fetch, install;
    core::PromptResult answer;
    int result;
    std::vector<std::string> steps;
    size_t messages;
  };
  // The question comes after a check that found something, so it is one of the counted messages: a
  // failed fetch gives 2, the question and the tool's text. Status 1 at the check says nothing,
  // while status 3 brings a text from the window itself, without ShowMessage.
  const std::vector<Case> cases = {
      {"installed", 0, 0, 0, core::PromptResult::Yes, 1, {"Check", "Fetch", "Install"}, 1},
      {"declined", 0, 0, 0, core::PromptResult::No, 0, {"Check"}, 1},
      {"refused quietly", 1, 0, 0, core::PromptResult::Yes, 0, {"Check"}, 0},
      {"could not be fetched", 3, 0, 0, core::PromptResult::Yes, 0, {"Check"}, 1},
      {"fetch failed", 0, 7, 0, core::PromptResult::Yes, 0, {"Check", "Fetch", "ShowMessage 7"}, 2},
      {"install failed", 0, 0, 11, core::PromptResult::Yes, 0, {"Check", "Fetch", "Install", "ShowMessage 11"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host = ScriptedHost();
    host.tool.check = c.check;
    host.tool.fetch = c.fetch;
    host.tool.install = c.install;
    prompter.Clear();
    // Queued for each row, though the rows whose check fails do not come to ask.
    prompter.Answer(c.answer);
    EXPECT_EQ(window.OfferReaderUpdate(0x10000, 0x50009), c.result);
    std::vector<std::string> calls = Calls();
    // Guards the fixed places read below and the start of the steps at begin() + 3.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "InitProgram tlr Tomeline Reader 10000 50009");
    EXPECT_EQ(calls[2], "SetCheckOptions 0 -1");
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 3, calls.end()), c.steps);
    EXPECT_EQ(prompter.Texts().size(), c.messages);
    // No question was asked in this row, so the first text is the error itself.
    if (c.check == 3) {
      EXPECT_NE(prompter.Texts()[0].find("error occurred while trying to download"), std::string::npos);
    }
    EXPECT_EQ(host.created, host.released);
  }
}

}  // namespace
