#pragma once
// Where device changes come from on this desktop, each attached to GLib's
// default main context and telling one sink:
// - the desktop's volume monitor (GIO's GVolumeMonitor, udisks2 underneath:
//   the events the file managers use);
// - the folder of attached simulated cards (inotify): a link that appears is
//   a Quillet arriving, one that goes is a Quillet removed;
// - the test feed: a FIFO whose lines (ParseFeedLine) stand for volume
//   changes a test cannot make with real drives.
#include <functional>
#include <memory>
#include <string>

#include "launcher/DeviceEvent.h"

namespace launcher {

using EventSink = std::function<void(const DeviceEvent&)>;

class EventSource {
 public:
  virtual ~EventSource() = default;
};

std::unique_ptr<EventSource> WatchVolumeMonitor(EventSink sink);
// Nothing when the folder cannot be watched.
std::unique_ptr<EventSource> WatchCardsFolder(const std::string& folder, EventSink sink);
// Nothing when the path is not a FIFO of this user.
std::unique_ptr<EventSource> WatchEventFeed(const std::string& fifo, EventSink sink);

}  // namespace launcher
