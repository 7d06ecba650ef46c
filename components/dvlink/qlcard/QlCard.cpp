// qlcard: makes simulated Quillet cards and attaches them to this session, so
// that the device library finds them as it finds a real Quillet. Also sets a
// card's serial number, firmware and capacity, and injects faults for tests.
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <unistd.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "QuilletVersion.h"
#include "card/CardInfo.h"
#include "card/CardLinks.h"
#include "card/Faults.h"
#include "card/Firmware.h"
#include "card/SpaceUsage.h"
#include "device/DvLink.h"
#include "platform/Folders.h"
#include "platform/InfoRequest.h"

namespace {

using namespace dvlink;

const char* kUsage =
    "usage: qlcard create DIR [--serial N] [--firmware A.B.C.D] [--capacity SIZE] [--maker NAME]\n"
    "       qlcard set DIR [--serial N] [--firmware A.B.C.D] [--capacity SIZE]\n"
    "       qlcard attach DIR\n"
    "       qlcard detach DIR | --all\n"
    "       qlcard list\n"
    "       qlcard info DIR\n"
    "       qlcard fault DIR [--fail-next-write[=CODE]] [--remove-after BYTES] [--slow-write MS]\n"
    "                        [--flip-bit] [--remove-before-flush] [--clear]\n"
    "       qlcard --help | --version\n"
    "SIZE is a number of bytes, or with K, M or G (powers of 1024); --capacity 0 uses the\n"
    "space of the disk that holds the card. A.B.C.D is the firmware version as Quillet\n"
    "Transfer's About box shows it (2.1.0.18 is the oldest it accepts).\n";

// The full text of --help: the usage and what each command does.
const char* kHelp =
    "qlcard makes simulated Quillet cards: folders that Quillet Transfer and the launcher\n"
    "find as they find a Quillet plugged in, for trying the program without a device.\n"
    "  create   make DIR a new card (serial, firmware, capacity and maker as given)\n"
    "  set      change the serial number, firmware or capacity of the card DIR\n"
    "  attach   plug the card DIR in (for this user's session)\n"
    "  detach   unplug the card DIR, or every card with --all\n"
    "  list     print the attached cards\n"
    "  info     print what the card DIR reports: serial, firmware, space\n"
    "  fault    make the next writes to DIR fail in a chosen way (for tests);\n"
    "           --clear takes every fault away\n";

// A wrong command line ends with exit code 2, a command that fails with 1, so scripts can tell
// them apart.
int Usage() {
  fputs(kUsage, stderr);
  return 2;
}

int Failure(const std::string& message) {
  fprintf(stderr, "qlcard: %s\n", message.c_str());
  return 1;
}

// "--name value" and "--name=value" options after the folder.
struct Options {
  // Names keep their dashes, and entries stand in the order given. Find returns the first match,
  // so of a repeated option the first value counts.
  std::vector<std::pair<std::string, std::string>> values;
  // Not empty when parsing stopped early. main checks it before any command uses the values.
  std::string error;

  const std::string* Find(const std::string& name) const {
    for (const auto& [n, v] : values)
      if (n == name) return &v;
    return nullptr;
  }
};

// Splits the arguments from `first` on into names and values. Options in `withValue` must have a
// value, in either form. Those in `flags` never take the next argument but keep a text given after
// "=", which is how "--fail-next-write=5" works while "--fail-next-write 5" is refused at the 5.
Options ParseOptions(int argc, char** argv, int first, const std::vector<std::string>& withValue,
                     const std::vector<std::string>& flags) {
  Options o;
  for (int i = first; i < argc; ++i) {
    std::string arg = argv[i];
    std::string value;
    // Splits at the first "=", so the value itself may contain more of them.
    size_t eq = arg.find('=');
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    bool takes = std::find(withValue.begin(), withValue.end(), arg) != withValue.end();
    bool flag = std::find(flags.begin(), flags.end(), arg) != flags.end();
    if (!takes && !flag) {
      o.error = "unknown option " + arg;
      return o;
    }
    if (takes && eq == std::string::npos) {
      if (i + 1 >= argc) {
        o.error = arg + " needs a value";
        return o;
      }
      // The next argument is taken as it stands, even when it begins with dashes. Moving i on
      // keeps it from being read as an option.
      value = argv[++i];
    }
    o.values.push_back({arg, value});
  }
  return o;
}

// Changes only the fields whose options were given, so Create keeps its defaults and Set what the
// card had. On failure earlier options may already be in info; both callers then drop it without
// writing.
bool ApplyCardOptions(const Options& o, CardInfo& info, std::string& error) {
  uint64_t n = 0;
  if (const std::string* v = o.Find("--serial")) {
    // The size parser is used here as well, so "1K" is taken as 1024.
    if (!ParseByteCount(*v, n) || n > 0xFFFFFFFFu) return error = "not a serial number: " + *v, false;
    info.serial = static_cast<uint32_t>(n);
  }
  if (const std::string* v = o.Find("--firmware")) {
    // Given as the program and "qlcard info" show it; kept as the device keeps it.
    if (!IsDottedVersion(*v)) return error = "not a firmware version: " + *v, false;
    // The form was checked just above, so a failure here can only mean a third number other than
    // 0.
    if (!StoredFirmware(*v, info.firmware))
      return error = "firmware 1.2 and later has no third number (A.B.0.BUILD): " + *v, false;
  }
  if (const std::string* v = o.Find("--capacity")) {
    if (!ParseByteCount(*v, n)) return error = "not a size: " + *v, false;
    // 0 makes WriteCardInfo remove the key, and the card then uses the space of its disk.
    info.capacityBytes = n;
  }
  // With a maker other than OVR the card can still be attached, but FindDevices reports it only
  // through otherMaker.
  if (const std::string* v = o.Find("--maker")) info.maker = *v;
  return true;
}

// Gives the exact count and a rounded form: 1610612736 becomes "1610612736 (1.50 GiB)".
std::string SizeText(uint64_t bytes) {
  char text[64];
  if (bytes >= (1ull << 30)) snprintf(text, sizeof text, "%.2f GiB", bytes / double(1ull << 30));
  else if (bytes >= (1ull << 20)) snprintf(text, sizeof text, "%.1f MiB", bytes / double(1ull << 20));
  else snprintf(text, sizeof text, "%llu bytes", static_cast<unsigned long long>(bytes));
  return std::to_string(bytes) + " (" + text + ")";
}

bool IsEmptyFolder(const std::string& path) {
  DIR* dir = opendir(path.c_str());
  // A folder that cannot be read is not reported as empty, so Create leaves it alone.
  if (!dir) return false;
  bool empty = true;
  while (dirent* e = readdir(dir)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) empty = false;
  }
  closedir(dir);
  return empty;
}

int Create(const std::string& dir, const Options& o) {
  // Asked before the test for an empty folder, which a card would fail too, but with a less
  // helpful message.
  if (HasDeviceIni(dir)) return Failure(dir + " is already a card");
  if (platform::IsDirectory(dir) && !IsEmptyFolder(dir)) return Failure(dir + " exists and is not empty");
  CardInfo info;
  // 2 GiB unless --capacity says otherwise.
  info.capacityBytes = 2ull << 30;
  std::random_device random;
  // The remainder is 0 to 899999999, so the serial always has nine digits, 100000000 to 999999999.
  info.serial = (static_cast<uint32_t>(random()) % 900000000u) + 100000000u;
  std::string error;
  // Options are checked before anything is made, so a wrong one leaves no folder behind.
  if (!ApplyCardOptions(o, info, error)) return Failure(error);
  if (!platform::MakeFolders(dir) || !WriteCardInfo(dir, info)) return Failure("cannot make the card in " + dir);
  platform::MakeFolders(dir + "/NOTES");  // a new Quillet has its notes folder
  // Printed last because the path can only be resolved once the folder exists.
  printf("%s\n", CanonicalFolder(dir).c_str());
  return 0;
}

int Set(const std::string& dir, const Options& o) {
  CardInfo info;
  // The whole card is read, changed in memory and written back, which keeps the values that were
  // not named.
  if (!ReadCardInfo(dir, info)) return Failure(dir + " is not a card");
  std::string error;
  if (!ApplyCardOptions(o, info, error)) return Failure(error);
  return WriteCardInfo(dir, info) ? 0 : Failure("cannot write the card's device.ini");
}

void InstallFirmwareOnDetach(const std::string& root) {
  std::string version;
  // Nothing is printed when no firmware was installed. The version comes back in its stored form
  // and is converted for the user.
  if (InstallPendingFirmware(root, version)) printf("%s: firmware %s installed\n", root.c_str(), ShownFirmware(version).c_str());
}

int Detach(const std::string& dir) {
  if (dir == "--all") {
    // The list is complete before the first link is removed, so removing links does not disturb
    // the reading of the folder.
    for (const AttachedCard& card : ListAttachedCards()) {
      unlink(card.link.c_str());
      // Follows the removal of the link, so the firmware changes on a card that is already
      // detached.
      InstallFirmwareOnDetach(card.root);
    }
    return 0;
  }
  if (!DetachCard(dir)) return Failure(dir + " is not attached");
  InstallFirmwareOnDetach(CanonicalFolder(dir));
  return 0;
}

int List() {
  for (const AttachedCard& card : ListAttachedCards()) {
    CardInfo info;
    ReadCardInfo(card.root, info);
    printf("%s\tserial %u\tfirmware %s\n", card.root.c_str(), info.serial, ShownFirmware(info.firmware).c_str());
  }
  return 0;
}

int Info(const std::string& dir) {
  CardInfo info;
  if (!ReadCardInfo(dir, info)) return Failure(dir + " is not a card");
  const std::string root = CanonicalFolder(dir);
  uint64_t used = MeasureUsage(root), hostFree = 0, hostTotal = 0;
  // When the volume cannot be asked, both values stay 0.
  VolumeSpace(root, hostFree, hostTotal);
  printf("Card: %s\nMaker: %s\nModel: %s\nSerial: %u\nFirmware: %s\n", root.c_str(), info.maker.c_str(),
         info.model.c_str(), info.serial, ShownFirmware(info.firmware).c_str());
  // A card with its own capacity may hold more than that; free space is then shown as 0, since the
  // unsigned difference would wrap round to a huge number.
  if (info.capacityBytes) {
    printf("Capacity: %s\nUsed: %s\nFree: %s\n", SizeText(info.capacityBytes).c_str(), SizeText(used).c_str(),
           SizeText(info.capacityBytes > used ? info.capacityBytes - used : 0).c_str());
  } else {
    printf("Capacity: the disk's (%s free)\nUsed: %s\n", SizeText(hostFree).c_str(), SizeText(used).c_str());
  }
  printf("Attached: %s\n", LinkOfCard(root).empty() ? "no" : "yes");
  std::string pending;
  // A pending file that is not valid firmware is passed over here and left in place; only a detach
  // removes it.
  if (ReadFirmwareVersion(PendingFirmwarePath(root), pending))
    printf("Pending firmware: %s (installed at the next detach)\n", ShownFirmware(pending).c_str());
  // Shows the faults as they will act: a FailNextWrite of 1 in the file is printed as 29.
  Faults f = ReadFaults(root);
  if (f.failNextWrite) printf("Fault: the next write fails with %u\n", f.failNextWrite);
  if (f.removeAfterBytes)
    printf("Fault: removed after %llu bytes\n", static_cast<unsigned long long>(*f.removeAfterBytes));
  if (f.slowWriteMs) printf("Fault: writes wait %u ms\n", f.slowWriteMs);
  if (f.flipBitAfterWrite) printf("Fault: a bit of the next file written is flipped\n");
  if (f.removeBeforeFlush) printf("Fault: removed before the next flush\n");
  return 0;
}

int Fault(const std::string& dir, const Options& o) {
  if (!HasDeviceIni(dir)) return Failure(dir + " is not a card");
  // Without --clear the new faults are added to those already set. With it the start is empty, so
  // "--clear --flip-bit" leaves just that one, and "--clear" alone makes WriteFaults remove the
  // file.
  Faults f = o.Find("--clear") ? Faults{} : ReadFaults(dir);
  uint64_t n = 0;
  if (const std::string* v = o.Find("--fail-next-write")) {
    // The option without "=CODE" arrives with an empty text and gets the usual write fault.
    if (v->empty()) n = DV_SUBCODE_WRITE_FAULT;
    else if (!ParseByteCount(*v, n) || n == 0 || n > 0xFFFFFFFFu) return Failure("not an error number: " + *v);
    f.failNextWrite = static_cast<uint32_t>(n);
  }
  if (const std::string* v = o.Find("--remove-after")) {
    if (!ParseByteCount(*v, n)) return Failure("not a byte count: " + *v);
    // 0 is accepted and kept as a planned removal, unlike in the other numeric faults, where 0
    // means none.
    f.removeAfterBytes = n;
  }
  if (const std::string* v = o.Find("--slow-write")) {
    // The limit is one minute for each piece written. 0 takes the wait away.
    if (!ParseByteCount(*v, n) || n > 60000) return Failure("not a wait in milliseconds: " + *v);
    f.slowWriteMs = static_cast<uint32_t>(n);
  }
  if (o.Find("--flip-bit")) f.flipBitAfterWrite = true;
  if (o.Find("--remove-before-flush")) f.removeBeforeFlush = true;
  return WriteFaults(dir, f) ? 0 : Failure("cannot write the card's faults");
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the argument checks, so that --help and --version work without a command or
  // folder.
  if (platform::AnswerInfoRequest(argc, argv, {kUsage, kHelp}, "qlcard (Quillet Transfer)", QUILLET_VERSION_TEXT)) {
    return 0;
  }
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  // The only command without a folder, so it has to be handled before a third argument is
  // required.
  if (command == "list") return argc == 2 ? List() : Usage();
  if (argc < 3) return Usage();
  const std::string dir = argv[2];
  if (command == "create" || command == "set") {
    Options o = ParseOptions(argc, argv, 3, {"--serial", "--firmware", "--capacity", "--maker"}, {});
    if (!o.error.empty()) return Failure(o.error);
    return command == "create" ? Create(dir, o) : Set(dir, o);
  }
  if (command == "fault") {
    Options o = ParseOptions(argc, argv, 3, {"--remove-after", "--slow-write"}, {"--fail-next-write", "--clear", "--flip-bit", "--remove-before-flush"});
    if (!o.error.empty()) return Failure(o.error);
    return Fault(dir, o);
  }
  // The commands below take a folder and nothing else.
  if (argc != 3) return Usage();
  if (command == "attach") {
    std::string error;
    return AttachCard(dir, error) ? 0 : Failure(error);
  }
  if (command == "detach") return Detach(dir);
  if (command == "info") return Info(dir);
  return Usage();
}
