#pragma once
// Text forms of device changes, for the test feed of the launcher (a FIFO
// named by QLL_EVENT_FEED), and the rule that sorts a mounted volume into
// "whole drive" and "media only". No GLib here, so both are tested alone.
#include <optional>
#include <string>

#include "launcher/DeviceEvent.h"

namespace launcher {

// One line: an event word, then for a record its kind, then the flags
// "media" and "network", then the volume path from its first "/" to the end
// of the line (blanks and ":" belong to the path):
//   arrival volume /media/user/QUILLET
//   removal volume media /media/cdrom
//   specific port
// Event words: arrival, queryremove, queryremovefailed, removepending,
// removal, specific, config, nodes, other. Kinds: volume, oem, port, other.
// Nothing for a line that does not parse.
std::optional<DeviceEvent> ParseFeedLine(const std::string& line);

// What the desktop's volume monitor knows about the drive of a mount.
struct DriveTraits {
  bool hasDrive = false;
  bool optical = false;         // a CD or DVD drive, or an optical file system
  bool driveRemovable = false;  // the drive itself comes and goes (USB, hot-plug)
  bool mediaRemovable = false;  // the drive takes media in and out (card reader, optical)
};

// A medium that comes and goes in a drive that stays (a disc, a card in a
// built-in reader) is a media change; a volume whose whole drive came or
// went (a USB stick, the Quillet on its cable) is a volume change.
bool IsMediaOnly(const DriveTraits& drive);

}  // namespace launcher
