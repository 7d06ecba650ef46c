// qll: the hidden launcher. Started at log-in, it watches for volumes and
// simulated cards coming and going and starts ql, or tells the running ql,
// by command lines only. One per user; it has no window and never asks.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <glib-unix.h>
#include <glib.h>
#include <memory>
#include <vector>

#include "QuilletVersion.h"
#include "launcher/EventSources.h"
#include "launcher/LauncherCore.h"
#include "launcher/SystemHost.h"
#include "platform/Folders.h"
#include "platform/InfoRequest.h"
#include "platform/SingleInstance.h"
#include "platform/VersionNote.h"

namespace {

gboolean Quit(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop*>(loop));
  return G_SOURCE_REMOVE;
}

// A started ql is reaped when it ends; the launcher never waits for it.
void WatchChild(int pid) {
  g_child_watch_add(pid, [](GPid child, gint, gpointer) { g_spawn_close_pid(child); }, nullptr);
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

const char kUsage[] =
    "Usage: qll [--help | --version]\n"
    "Quillet Launcher watches, hidden, for the Quillet while the user is logged in.\n"
    "When a volume or a simulated card with a Quillet arrives it starts Quillet\n"
    "Transfer (ql, beside qll), or tells the running one with \"ql /devchange\" or\n"
    "\"ql /mediachange PATH\". It is started at log-in by its autostart entry and ends\n"
    "at log-out (SIGTERM, SIGINT or SIGHUP). Only one runs per user; a second start\n"
    "ends at once. It takes no other arguments.\n"
    "\n"
    "  --help      print this text and end\n"
    "  --version   print the version and end\n"
    "\n"
    "It writes a log to $XDG_DATA_HOME/OVR/Quillet Transfer/ only when ql's version\n"
    "is a test build (its fourth number is not 0).\n";

}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerInfoRequest(argc, argv, {kUsage}, "Quillet Launcher (qll)", QUILLET_VERSION_TEXT)) return 0;
  if (argc > 1) {
    std::fprintf(stderr, "qll: \"%s\" is not an argument of qll. Try \"qll --help\".\n", argv[1]);
    return 2;
  }
  platform::InstanceLock lock(platform::kLauncherInstanceName);
  if (lock.AlreadyExisted()) return 0;  // another launcher watches already

  const std::string programFolder = FolderOf(platform::ModulePath());
  const std::string logPath = platform::DataHome() + "/OVR/Quillet Transfer/" + launcher::kLogFileName;
  launcher::SystemHost host(programFolder, logPath, WatchChild);
  launcher::LauncherCore core(host);
  auto sink = [&core](const launcher::DeviceEvent& event) { core.OnDeviceChange(event); };

  // The sources first, so that nothing that happens during the start is lost.
  std::vector<std::unique_ptr<launcher::EventSource>> sources;
  sources.push_back(launcher::WatchVolumeMonitor(sink));
  const std::string runtime = platform::RuntimeFolder();
  if (!runtime.empty() && platform::EnsurePrivateFolder(runtime + "/cards")) {
    if (auto cards = launcher::WatchCardsFolder(runtime + "/cards", sink)) sources.push_back(std::move(cards));
  }
  if (const char* feed = std::getenv("QLL_EVENT_FEED"); feed && *feed) {
    if (auto source = launcher::WatchEventFeed(feed, sink)) sources.push_back(std::move(source));
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // Log-off ends the launcher; there is no other way to close it.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, Quit, loop);

  std::optional<platform::VersionNumbers> version;
  if (!programFolder.empty()) version = platform::ReadVersionNote(programFolder + "/ql");
  core.Start(version);

  g_main_loop_run(loop);
  sources.clear();
  g_main_loop_unref(loop);
  return 0;
}
