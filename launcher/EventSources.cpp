/*
 * Feeds device changes from three places into an EventSink, as callbacks on GLib's main loop, so
 * they come only while that loop runs. GIO signals report mounts, inotify reports links in a
 * folder, and a FIFO delivers text lines. The mount and folder sources remember what they have
 * seen, because at removal the drive or link may no longer be there to ask. Callbacks hold a raw
 * pointer to their source, so the destructors detach them first. The Watch functions open the
 * descriptors, and the sources close them.
 */
#include "launcher/EventSources.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/EventFeed.h"
#include "platform/Volumes.h"

namespace launcher {
namespace {

// ---- the desktop's volume monitor -------------------------------------------

class VolumeMonitorSource : public EventSource {
 public:
  explicit VolumeMonitorSource(EventSink sink) : sink_(std::move(sink)), monitor_(g_volume_monitor_get()) {
    // What the mounts there now are, so their removal is told rightly.
    GList* mounts = g_volume_monitor_get_mounts(monitor_);
    for (GList* m = mounts; m; m = m->next) Describe(G_MOUNT(m->data));
    g_list_free_full(mounts, g_object_unref);
    handlers_[0] = g_signal_connect(monitor_, "mount-added", G_CALLBACK(OnMountAdded), this);
    handlers_[1] = g_signal_connect(monitor_, "mount-removed", G_CALLBACK(OnMountRemoved), this);
    handlers_[2] = g_signal_connect(monitor_, "mount-pre-unmount", G_CALLBACK(OnPreUnmount), this);
    handlers_[3] = g_signal_connect(monitor_, "drive-changed", G_CALLBACK(OnDriveChanged), this);
  }
  ~VolumeMonitorSource() override {
    // The monitor is shared and may outlive this object, so the handlers must go before the
    // reference is given up; a later signal would otherwise call into freed memory.
    for (gulong h : handlers_) g_signal_handler_disconnect(monitor_, h);
    g_object_unref(monitor_);
  }

 private:
  struct Known {
    bool mediaOnly = false;
    bool network = false;
  };

  // GIO gives a null path for a mount without a local one; it becomes an empty string here, which
  // Describe does not store in known_.
  static std::string PathOf(GMount* mount) {
    GFile* root = g_mount_get_root(mount);
    char* path = g_file_get_path(root);
    std::string text = path ? path : "";
    g_free(path);
    g_object_unref(root);
    return text;
  }

  // Sorts the mount and remembers it by its path.
  Known Describe(GMount* mount) {
    Known known;
    const std::string path = PathOf(mount);
    DriveTraits traits;
    if (GDrive* drive = g_mount_get_drive(mount)) {
      traits.hasDrive = true;
      traits.driveRemovable = g_drive_is_removable(drive);
      traits.mediaRemovable = g_drive_is_media_removable(drive);
      char* device = g_drive_get_identifier(drive, G_DRIVE_IDENTIFIER_KIND_UNIX_DEVICE);
      if (device && g_str_has_prefix(device, "/dev/sr")) traits.optical = true;
      g_free(device);
      g_object_unref(drive);
    }
    GFile* root = g_mount_get_root(mount);
    known.network = !g_file_is_native(root);
    g_object_unref(root);
    if (!path.empty()) {
      std::vector<platform::Volume> volumes = platform::MountedVolumes();
      const platform::Volume* v = platform::VolumeOfPath(volumes, path);
      // Only a volume mounted exactly at this path counts; one mounted higher up would lend the
      // mount the traits of another drive.
      if (v && v->mountPoint == path) {
        traits.optical = traits.optical || v->optical;
        known.network = known.network || v->network;
      }
    }
    known.mediaOnly = IsMediaOnly(traits);
    if (!path.empty()) known_[path] = known;
    return known;
  }

  static void OnMountAdded(GVolumeMonitor*, GMount* mount, gpointer self) {
    auto* s = static_cast<VolumeMonitorSource*>(self);
    if (g_mount_is_shadowed(mount)) return;
    Known k = s->Describe(mount);
    s->sink_(VolumeEvent(ChangeCode::Arrival, PathOf(mount), k.mediaOnly, k.network));
  }

  static void OnMountRemoved(GVolumeMonitor*, GMount* mount, gpointer self) {
    auto* s = static_cast<VolumeMonitorSource*>(self);
    if (g_mount_is_shadowed(mount)) return;  // never told as arrived either
    const std::string path = PathOf(mount);
    Known k;
    // The drive may be gone already: what was learnt at arrival counts.
    if (auto it = s->known_.find(path); it != s->known_.end()) {
      k = it->second;
      s->known_.erase(it);
    } else {
      k = s->Describe(mount);
      // Describe has just stored this path again, but the mount is gone, so the entry must not
      // stay.
      s->known_.erase(path);
    }
    s->sink_(VolumeEvent(ChangeCode::RemoveComplete, path, k.mediaOnly, k.network));
  }

  // The entry stays in known_, because OnMountRemoved needs it if the unmount goes through. A
  // mount that is not known is told with the default flags: whole drive, not network.
  static void OnPreUnmount(GVolumeMonitor*, GMount* mount, gpointer self) {
    auto* s = static_cast<VolumeMonitorSource*>(self);
    const std::string path = PathOf(mount);
    Known k;
    if (auto it = s->known_.find(path); it != s->known_.end()) k = it->second;
    s->sink_(VolumeEvent(ChangeCode::QueryRemove, path, k.mediaOnly, k.network));
  }

  // The event carries no record (kind None), so LauncherCore logs it without a description and
  // takes no action.
  static void OnDriveChanged(GVolumeMonitor*, GDrive*, gpointer self) {
    DeviceEvent e;
    e.code = ChangeCode::TypeSpecific;
    static_cast<VolumeMonitorSource*>(self)->sink_(e);
  }

  EventSink sink_;
  GVolumeMonitor* monitor_;
  gulong handlers_[4] = {};
  std::map<std::string, Known> known_;
};

// ---- the folder of attached simulated cards -----------------------------------

class CardsFolderSource : public EventSource {
 public:
  CardsFolderSource(std::string folder, EventSink sink, int fd)
      : folder_(std::move(folder)), sink_(std::move(sink)), fd_(fd) {
    // The inotify watch already exists at this point, so a link made during the scan is not
    // missed. The scan is silent: cards already there are recorded for their later removal, but
    // not told as arrivals.
    Rescan(false);
    watch_ = g_unix_fd_add(fd_, G_IO_IN, OnReadable, this);
  }
  ~CardsFolderSource() override {
    // The main loop must stop polling the descriptor before it is closed, since its number may be
    // reused by another open.
    g_source_remove(watch_);
    close(fd_);
  }

 private:
  // The card folder a link leads to; empty when it is not a link to a folder.
  std::string CardOf(const std::string& name) const {
    std::string link = folder_ + "/" + name;
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it; a plain folder put here directly
    // is therefore no card.
    if (lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    char real[PATH_MAX];
    if (!realpath(link.c_str(), real)) return {};
    struct stat target {};
    return stat(real, &target) == 0 && S_ISDIR(target.st_mode) ? std::string(real) : std::string();
  }

  void Arrived(const std::string& name) {
    std::string root = CardOf(name);
    if (root.empty()) return;  // gone again already, or not a card's link
    cards_[name] = root;
    sink_(VolumeEvent(ChangeCode::Arrival, root, false, false));
  }

  void Left(const std::string& name) {
    auto it = cards_.find(name);
    if (it == cards_.end()) return;
    std::string root = it->second;
    cards_.erase(it);
    sink_(VolumeEvent(ChangeCode::RemoveComplete, root, false, false));
  }

  // Compares the folder with what is known; with `tell` the differences are
  // told as arrivals and removals (after an overflow of the event queue).
  void Rescan(bool tell) {
    std::map<std::string, std::string> now;
    // If the folder cannot be opened, now stays empty, and with tell each known card is told as
    // removed.
    if (DIR* dir = opendir(folder_.c_str())) {
      while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string root = CardOf(name);
        if (!root.empty()) now[name] = root;
      }
      closedir(dir);
    }
    if (!tell) {
      cards_ = now;
      return;
    }
    std::map<std::string, std::string> before = cards_;
    // A link that now leads elsewhere counts as a removal and an arrival: with x leading to /a
    // before and /b now, Left tells /a and drops x, so the next loop finds x unknown and tells /b.
    for (const auto& [name, root] : before)
      if (!now.count(name) || now[name] != root) Left(name);
    for (const auto& [name, root] : now)
      if (!cards_.count(name)) Arrived(name);
  }

  static gboolean OnReadable(gint fd, GIOCondition, gpointer self) {
    auto* s = static_cast<CardsFolderSource*>(self);
    alignas(inotify_event) char buffer[16384];
    for (;;) {
      // The descriptor does not block, so once the queue is drained read returns -1 and the loop
      // ends.
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        auto* event = reinterpret_cast<inotify_event*>(p);
        // Records vary in length: a fixed header, then len bytes of padded name. Stepping on
        // before the handling keeps the continue below from looping on the same record.
        p += sizeof(inotify_event) + event->len;
        std::string name = event->len ? std::string(event->name) : std::string();
        // An overflow record has no name, so it must be tested before nameless records are
        // skipped.
        if (event->mask & IN_Q_OVERFLOW) s->Rescan(true);
        else if (name.empty()) continue;
        else if (event->mask & (IN_CREATE | IN_MOVED_TO)) s->Arrived(name);
        else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) s->Left(name);
      }
    }
    return G_SOURCE_CONTINUE;
  }

  std::string folder_;
  EventSink sink_;
  int fd_;
  guint watch_ = 0;
  std::map<std::string, std::string> cards_;  // link name -> card folder
};

// ---- the test feed ---------------------------------------------------------

class FeedSource : public EventSource {
 public:
  FeedSource(EventSink sink, int fd) : sink_(std::move(sink)), fd_(fd) {
    watch_ = g_unix_fd_add(fd_, G_IO_IN, OnReadable, this);
  }
  ~FeedSource() override {
    g_source_remove(watch_);
    close(fd_);
  }

 private:
  static gboolean OnReadable(gint fd, GIOCondition, gpointer self) {
    auto* s = static_cast<FeedSource*>(self);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) s->pending_.append(buffer, static_cast<size_t>(n));
    size_t end;
    // A read may end in mid-line: after "arrival vol" nothing is told, and the rest waits in
    // pending_ until "ume /x" and a line break complete it.
    while ((end = s->pending_.find('\n')) != std::string::npos) {
      std::string line = s->pending_.substr(0, end);
      s->pending_.erase(0, end + 1);
      if (auto event = ParseFeedLine(line)) s->sink_(*event);
    }
    return G_SOURCE_CONTINUE;
  }

  EventSink sink_;
  int fd_;
  guint watch_ = 0;
  std::string pending_;
};

}  // namespace

std::unique_ptr<EventSource> WatchVolumeMonitor(EventSink sink) {
  return std::make_unique<VolumeMonitorSource>(std::move(sink));
}

std::unique_ptr<EventSource> WatchCardsFolder(const std::string& folder, EventSink sink) {
  int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return nullptr;
  // IN_ONLYDIR makes the call fail for anything but a folder. The move flags let a link renamed
  // into or out of the folder count like one created or deleted.
  if (inotify_add_watch(fd, folder.c_str(), IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ONLYDIR) < 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<CardsFolderSource>(folder, std::move(sink), fd);
}

std::unique_ptr<EventSource> WatchEventFeed(const std::string& fifo, EventSink sink) {
  // Read and write: the FIFO stays open when a writer closes its end.
  int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return nullptr;
  struct stat st {};
  // The check runs on the opened descriptor, not the path, so it judges the very file that will be
  // read, even if the path names another by then.
  if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != geteuid()) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<FeedSource>(std::move(sink), fd);
}

}  // namespace launcher
