/*
 * Turns one line of text into a DeviceEvent through two word tables, and sorts a drive's traits
 * into media-only or whole-drive. The parser is strict: an unknown word, or flags or a path on a
 * record that is not a volume, rejects the line as a whole, so no half-read event gets out.
 * Neither function keeps state.
 */
#include "launcher/EventFeed.h"

#include <sstream>
#include <utility>
#include <vector>

namespace launcher {
namespace {

const std::pair<const char*, ChangeCode> kCodes[] = {
    {"arrival", ChangeCode::Arrival},
    {"queryremove", ChangeCode::QueryRemove},
    {"queryremovefailed", ChangeCode::QueryRemoveFailed},
    {"removepending", ChangeCode::RemovePending},
    {"removal", ChangeCode::RemoveComplete},
    {"specific", ChangeCode::TypeSpecific},
    {"config", ChangeCode::ConfigChanged},
    {"nodes", ChangeCode::NodesChanged},
    {"other", ChangeCode::Unknown},
};

const std::pair<const char*, DeviceKind> kKinds[] = {
    {"volume", DeviceKind::Volume},
    {"oem", DeviceKind::Oem},
    {"port", DeviceKind::Port},
    {"other", DeviceKind::Other},
};

}  // namespace

std::optional<DeviceEvent> ParseFeedLine(const std::string& rawLine) {
  std::string line = rawLine;
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  DeviceEvent event;
  std::string words = line, path;
  // The path is cut off before the words are split, so its blanks survive: "removal volume media
  // /media/my disc" gives three words and the path "/media/my disc".
  if (size_t slash = line.find('/'); slash != std::string::npos) {
    words = line.substr(0, slash);
    path = line.substr(slash);
  }
  std::istringstream in(words);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  if (tokens.empty()) return std::nullopt;

  bool known = false;
  for (const auto& [word, code] : kCodes)
    if (tokens[0] == word) event.code = code, known = true;
  if (!known) return std::nullopt;
  if (tokens.size() > 1) {
    known = false;
    for (const auto& [word, kind] : kKinds)
      if (tokens[1] == word) event.kind = kind, known = true;
    if (!known) return std::nullopt;
  }
  for (size_t i = 2; i < tokens.size(); ++i) {
    if (tokens[i] == "media") event.mediaOnly = true;
    else if (tokens[i] == "network") event.network = true;
    else return std::nullopt;
  }
  // Only a volume has flags or a path.
  if (event.kind != DeviceKind::Volume && (tokens.size() > 2 || !path.empty())) return std::nullopt;
  event.volume = path;
  return event;
}

bool IsMediaOnly(const DriveTraits& drive) {
  if (drive.optical) return true;
  // A drive that is itself removable outweighs removable media: with both flags set the result is
  // false, a whole-drive change.
  return drive.hasDrive && drive.mediaRemovable && !drive.driveRemovable;
}

}  // namespace launcher
