#include "app/TransferCommandLine.h"

#include <filesystem>

#include "platform/TextPath.h"

namespace app {

void TransferCommandLine::Parse(const std::vector<std::string>& args) {
  for (size_t i = 0; i < args.size(); ++i) ParseArgument(args[i], i + 1 == args.size());
}

namespace {

bool IsSwitchName(const std::string& name) {
  static const char* const kNames[] = {"uninit", "init", "devchange", "mediachange", "noprogress",
                                       "updated", "q",    "del",       "verify",     "qlfolder"};
  for (const char* n : kNames) {
    if (name == n) return true;
  }
  return false;
}

bool PathExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
}

}  // namespace

void TransferCommandLine::ParseArgument(const std::string& arg, bool last) {
  // PC paths begin with "/" here, so an argument after "/" is a switch only
  // when it is one plain word ("/q", "/DEL") and one of ours; any other word
  // is a path when it exists ("/opt"), else an unknown switch. "-" always
  // starts a switch.
  const std::string name = arg.size() > 1 ? platform::ToLowerAscii(arg.substr(1)) : std::string();
  bool plainWord = arg.size() > 1 && arg.find_first_of("/.", 1) == std::string::npos;
  bool isSwitch = !arg.empty() &&
                  (arg[0] == '-' || (arg[0] == '/' && plainWord && (IsSwitchName(name) || !PathExists(arg))));
  if (isSwitch) {
    if (!IsSwitchName(name)) unknownSwitches.push_back(arg);
    if (name == "uninit") uninit = true;
    else if (name == "init") init = true;
    else if (name == "devchange") deviceChange = true;
    else if (name == "mediachange") letterExpected = true;
    else if (name == "noprogress") noProgress = true;
    else if (name == "updated") updated = true;
    else if (name == "q") quiet = true;
    else if (name == "del") deleteAfterSend = true;
    else if (name == "verify") verify = true;
    else if (name == "qlfolder" && !last) folderExpected = true;
    // "qlfolder" as the last argument is ignored; unknown switches are
    // reported by the program before it does anything.
    return;
  }
  if (folderExpected) {
    targetFolder = arg;
    folderExpected = false;
  } else if (letterExpected) {
    // "!" in front means the medium left; "!" alone names no volume.
    if (!arg.empty() && arg[0] == '!') {
      mediaChange = arg.substr(1);
      mediaLeft = !mediaChange.empty();
    } else {
      mediaChange = arg;
      mediaLeft = false;
    }
    letterExpected = false;
  } else if (!arg.empty()) {
    files.push_back(arg);  // an empty argument names nothing
  }
}

unsigned TransferCommandLine::HandoffFlags() const {
  return (quiet ? 1u : 0u) | (deleteAfterSend ? 2u : 0u) | (noProgress ? 4u : 0u) | (verify ? 8u : 0u);
}

}  // namespace app
