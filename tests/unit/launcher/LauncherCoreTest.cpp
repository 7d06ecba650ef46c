// The launcher's decisions: which device change starts ql, which tells the
// running ql, what goes into the diagnostic log.
#include <gtest/gtest.h>

#include "launcher/LauncherCore.h"

using launcher::ChangeCode;
using launcher::DeviceEvent;
using launcher::DeviceKind;
using launcher::LauncherCore;

namespace {

using Args = std::vector<std::string>;

// Records what the core does; answers the questions as the test sets them.
class FakeHost : public launcher::LauncherHost {
 public:
  // These three are set by the test before the core is called. They do not change by themselves:
  // after a successful StartTransfer running stays false, so a later device change is again
  // decided as if ql were not running.
  bool running = false;
  bool connected = false;
  bool startWorks = true;

  // Counts what the core asked for. They run from construction on, so calls made during Start are
  // included unless the test sets them back.
  int checks = 0;
  int beeps = 0;
  int resets = 0;
  std::vector<Args> starts;
  std::string log;

  bool IsTransferRunning() override { return running; }
  bool IsDeviceConnected() override {
    ++checks;
    return connected;
  }
  bool StartTransfer(const Args& args) override {
    // The arguments are recorded before the result is given, so an attempt that fails still shows
    // up in starts.
    starts.push_back(args);
    return startWorks;
  }
  // Clears the text as well as counting, as a fresh log would, so anything appended before the
  // reset is gone.
  void ResetLog() override {
    ++resets;
    log.clear();
  }
  void AppendLog(const std::string& text) override { log += text; }
  void Beep() override { ++beeps; }
  // A fixed time, the same one the tests pass to EventEntry, so that whole entries can be compared
  // as text.
  std::string TimeOfDay() override { return "14:03:07"; }
};

DeviceEvent Volume(ChangeCode code, const std::string& path, bool mediaOnly = false, bool network = false) {
  // VolumeEvent has no using declaration above; it is found through the namespace of its
  // ChangeCode argument.
  return VolumeEvent(code, path, mediaOnly, network);
}

DeviceEvent Event(ChangeCode code, DeviceKind kind = DeviceKind::None) {
  DeviceEvent e;
  e.code = code;
  e.kind = kind;
  return e;
}

// The two versions differ only in the fourth number: 7 turns logging on, 0 leaves it off.
constexpr std::array<uint16_t, 4> kLoggingVersion{1, 0, 0, 7};
constexpr std::array<uint16_t, 4> kReleaseVersion{1, 0, 0, 0};

const std::string kRunning = "QLT is running, informing it of device change.\r\n";

struct DecisionCase {
  const char* name;
  DeviceEvent event;
  // The next three are the host's answers for this case and are copied into the FakeHost before
  // Start.
  bool running;
  bool connected;
  bool startWorks;
  // One inner list for each start, holding its arguments. {{}} is therefore one start without
  // arguments, while {} means that nothing was started.
  std::vector<Args> starts;
  // Counts only checks made by OnDeviceChange, since the test sets the counter back after Start.
  // It is 0 where ql runs, because the running ql is told without asking for the device.
  int checks;              // device checks made
  // Empty where the change is logged but leads to no decision line. That includes media changes:
  // they are passed to ql without a line of their own.
  std::string decisions;   // log lines after the event entry
};

// These constants and kRunning are copied into kCases when the table is built. Objects in one
// source file are initialised in the order they are defined, so they have to stay above the table.
const DeviceEvent kWhole = Volume(ChangeCode::Arrival, "/media/me/QUILLET");
const DeviceEvent kWholeGone = Volume(ChangeCode::RemoveComplete, "/media/me/QUILLET");
const DeviceEvent kDisc = Volume(ChangeCode::Arrival, "/media/me/My Disc: vol 1", true);
const DeviceEvent kDiscGone = Volume(ChangeCode::RemoveComplete, "/media/me/My Disc: vol 1", true);

// For example, a whole volume arriving with ql not running and the Quillet connected costs one
// check and gives one start without arguments. If that start fails, the AutoPlay line is left out
// too. If the device is not connected, the one check is still made and starts stays empty.
const DecisionCase kCases[] = {
    {"arrival while ql runs tells it, without a device check", kWhole, true, true, true, {{"/devchange"}}, 0, kRunning},
    {"arrival of the Quillet starts ql", kWhole, false, true, true, {{}}, 1,
     "QLT is not running, and device is connected.\r\nQLT was started successfully.\r\n"
     "AutoPlay of /media/me/QUILLET is left to the desktop: it offers no per-drive cancel.\r\n"},
    {"a start that fails is logged", kWhole, false, true, false, {{}}, 1,
     "QLT is not running, and device is connected.\r\nAttempt to start QLT failed.\r\n"},
    {"another volume starts nothing", kWhole, false, false, true, {}, 1, "QL is not connected.\r\n"},
    {"removal while ql runs tells it", kWholeGone, true, false, true, {{"/devchange"}}, 0, kRunning},
    {"removal while ql is not running does nothing", kWholeGone, false, false, true, {}, 0, ""},
    {"medium arriving tells the running ql the volume", kDisc, true, false, true,
     {{"/mediachange", "/media/me/My Disc: vol 1"}}, 0, ""},
    {"medium leaving tells it with !", kDiscGone, true, false, true,
     {{"/mediachange", "!/media/me/My Disc: vol 1"}}, 0, ""},
    {"medium arriving while ql is not running does nothing", kDisc, false, true, true, {}, 0, ""},
    {"medium leaving while ql is not running does nothing", kDiscGone, false, true, true, {}, 0, ""},
    {"medium without a path does nothing", Volume(ChangeCode::Arrival, "", true), true, true, true, {}, 0, ""},
    {"removal query changes nothing", Volume(ChangeCode::QueryRemove, "/media/me/QUILLET"), true, true, true, {}, 0, ""},
    {"port event changes nothing", Event(ChangeCode::Arrival, DeviceKind::Port), true, true, true, {}, 0, ""},
};

class DecisionTest : public testing::TestWithParam<DecisionCase> {};

// Runs one row of the table. The expected log is the event's own entry followed by the row's
// decision lines, so the table need not repeat the entry text that
// EventEntriesNameEachChangeAndRecord covers.
TEST_P(DecisionTest, StartsAndLogsAsDecided) {
  const DecisionCase& c = GetParam();
  FakeHost host;
  host.running = c.running;
  host.connected = c.connected;
  host.startWorks = c.startWorks;
  LauncherCore core(host);
  core.Start(kLoggingVersion);
  // Start makes its own device check and may start ql, for instance when running is false and
  // connected is true. Both records are emptied so that only the device change is measured.
  host.starts.clear();
  host.checks = 0;

  core.OnDeviceChange(c.event);
  EXPECT_EQ(host.starts, c.starts);
  EXPECT_EQ(host.checks, c.checks);
  const std::string entry = LauncherCore::EventEntry(c.event, "14:03:07");
  // This has to be a fatal check. If the log were shorter than the entry, the substr on the next
  // line would begin past its end and throw.
  ASSERT_EQ(host.log.substr(0, entry.size()), entry);
  EXPECT_EQ(host.log.substr(entry.size()), c.decisions);
}

// GoogleTest takes only letters, digits and underscores in these names and wants each one to
// differ. Other characters become '_', so "medium leaving tells it with !" ends in two
// underscores. Two case names that differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Launcher, DecisionTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecisionCase>& info) {
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
                           return name;
                         });

TEST(LauncherCoreTest, TheLogOfAQuilletArrivingReadsAsTheUserSeesIt) {
  FakeHost host;
  host.connected = true;
  LauncherCore core(host);
  core.Start(kLoggingVersion);
  // With the Quillet connected and ql not running, Start has already started ql once. The fake
  // still reports it as not running, so the arrival below takes the start path again and logs it.
  host.log.clear();
  core.OnDeviceChange(kWhole);
  EXPECT_EQ(host.log,
            "\r\nDevice Change at 14:03:07: Device arrival\r\n"
            "Device type: logical volume\r\n"
            "Volume = /media/me/QUILLET\r\n"
            "Change affects entire drive.\r\n"
            "Logical volume is not a network volume.\r\n"
            "QLT is not running, and device is connected.\r\n"
            "QLT was started successfully.\r\n"
            "AutoPlay of /media/me/QUILLET is left to the desktop: it offers no per-drive cancel.\r\n");
  // The counter is not set back after Start, so one beep is the total for both calls.
  EXPECT_EQ(host.beeps, 1) << "a whole volume arriving beeps while logging";
}

TEST(LauncherCoreTest, EventEntriesNameEachChangeAndRecord) {
  struct Row {
    DeviceEvent event;
    std::string entry;
  };
  const std::string head = "\r\nDevice Change at 09:00:00: ";
  const Row rows[] = {
      {Event(ChangeCode::ConfigChanged), head + "Current configuration has changed\r\n"},
      {Volume(ChangeCode::Unknown, "/x"), head + "Unknown event type\r\n"},
      {Event(ChangeCode::QueryRemoveFailed), head + "Device query remove failed (canceled)\r\n"},
      {Event(ChangeCode::RemovePending, DeviceKind::Oem), head + "Device remove pending\r\nDevice type: OEM\r\n"},
      {Event(ChangeCode::TypeSpecific, DeviceKind::Port), head + "Device specific event\r\nDevice type: port\r\n"},
      {Event(ChangeCode::QueryRemove, DeviceKind::Other), head + "Device query remove\r\nDevice type: unknown\r\n"},
      {Volume(ChangeCode::RemoveComplete, "/mnt/share", true, true),
       head + "Device removal complete\r\nDevice type: logical volume\r\nVolume = /mnt/share\r\n"
              "Change affects media only.\r\nLogical volume is a network volume.\r\n"},
      // A line break in a folder name cannot forge a line of the log.
      {Volume(ChangeCode::Arrival, "/media/a\r\nQLT was started successfully."),
       head + "Device arrival\r\nDevice type: logical volume\r\nVolume = /media/a??QLT was started successfully.\r\n"
              "Change affects entire drive.\r\nLogical volume is not a network volume.\r\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(LauncherCore::EventEntry(row.event, "09:00:00"), row.entry);
}

// Any fourth number but 0 turns logging on in these rows, up to 0xFFFF, and a version that could
// not be read counts as no logging. ql is set as running so that the arrival is only passed on,
// which leaves the log and the beep as the things that vary.
TEST(LauncherCoreTest, LoggingFollowsTheFourthNumberOfQlsVersion) {
  struct Row {
    std::optional<std::array<uint16_t, 4>> version;
    bool logging;
  };
  const Row rows[] = {{kLoggingVersion, true}, {kReleaseVersion, false}, {std::nullopt, false},
                      {std::array<uint16_t, 4>{0, 0, 0, 0xFFFF}, true}};
  for (const Row& row : rows) {
    FakeHost host;
    host.running = true;
    LauncherCore core(host);
    core.Start(row.version);
    EXPECT_EQ(core.Logging(), row.logging);
    EXPECT_EQ(host.resets, row.logging ? 1 : 0) << "a fresh log only when logging";
    core.OnDeviceChange(kWhole);
    EXPECT_EQ(host.log.empty(), !row.logging);
    EXPECT_EQ(host.beeps, row.logging ? 1 : 0) << "no beep without logging";
  }
}

TEST(LauncherCoreTest, NodeChangesAreNeverLogged) {
  FakeHost host;
  LauncherCore core(host);
  core.Start(kLoggingVersion);
  core.OnDeviceChange(Event(ChangeCode::NodesChanged));
  EXPECT_EQ(host.log, "");
  // Shows that logging was on, so the empty log above comes from the kind of change and not from a
  // silent core.
  core.OnDeviceChange(Event(ChangeCode::ConfigChanged));
  EXPECT_NE(host.log, "");
}

// Start asks first whether ql runs: in the last row it does, and no device check is made.
// Otherwise one check decides between a single start without arguments and none. The log stays
// empty even though this version has logging on.
TEST(LauncherCoreTest, AtStartTheQuilletAlreadyThereStartsQlOnceWithoutALogLine) {
  struct Row {
    bool running, connected;
    std::vector<Args> starts;
    int checks;
  };
  const Row rows[] = {{false, true, {{}}, 1}, {false, false, {}, 1}, {true, true, {}, 0}};
  for (const Row& row : rows) {
    FakeHost host;
    host.running = row.running;
    host.connected = row.connected;
    LauncherCore core(host);
    core.Start(kLoggingVersion);
    EXPECT_EQ(host.starts, row.starts);
    EXPECT_EQ(host.checks, row.checks);
    EXPECT_EQ(host.log, "");
  }
}

}  // namespace
