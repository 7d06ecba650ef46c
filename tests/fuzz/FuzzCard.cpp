// What a card says about itself, as the device library reads it when it
// looks for Quillets and asks for the firmware and serial: ".quillet/
// device.ini", the test fault file and a pending firmware file, all of a
// simulated card attached in a private runtime folder. The input holds
// device.ini, faults.ini and firmware.pending.
#include <cstdlib>

#include "FuzzSupport.h"
#include "card/CardInfo.h"
#include "card/CardLinks.h"
#include "card/Discovery.h"
#include "card/Faults.h"
#include "card/Firmware.h"

namespace {

const std::string& CardRoot() {
  static const std::string root = [] {
    // Cards are attached below the runtime folder: this process's own.
    const std::string runtime = fuzz::WorkFolder() + "/run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string card = fuzz::WorkFolder() + "/card";
    fuzz::WriteFile(dvlink::DeviceIniPath(card), "[Device]\nMaker=OVR\nModel=Quillet\nSerial=1\n");
    std::string error;
    if (!dvlink::AttachCard(card, error)) {
      std::fprintf(stderr, "cannot attach the fuzzing card: %s\n", error.c_str());
      std::abort();
    }
    return dvlink::CanonicalFolder(card);
  }();
  return root;
}

bool SameInfo(const dvlink::CardInfo& a, const dvlink::CardInfo& b) {
  return a.maker == b.maker && a.model == b.model && a.serial == b.serial && a.firmware == b.firmware &&
         a.capacityBytes == b.capacityBytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& root = CardRoot();
  std::vector<std::string> files = fuzz::SplitFiles(data, size, 3);
  fuzz::WriteFile(dvlink::DeviceIniPath(root), files[0]);
  fuzz::WriteFile(dvlink::FaultsPath(root), files[1]);
  fuzz::WriteFile(dvlink::PendingFirmwarePath(root), files[2]);

  dvlink::CardInfo info;
  if (!dvlink::ReadCardInfo(root, info)) fuzz::Fail("a card with a device.ini has its information read");
  dvlink::IsDottedVersion(info.firmware);

  // Discovery: a Quillet is found as itself, another maker's device is told apart.
  dvlink::DeviceScan scan = dvlink::FindDevices({});
  if (info.IsQuillet()) {
    if (scan.quillets.size() != 1 || scan.quillets[0].root != root || !SameInfo(scan.quillets[0].info, info))
      fuzz::Fail("the attached Quillet is found with what its device.ini says");
  } else if (!scan.quillets.empty() || !scan.otherMaker) {
    fuzz::Fail("a device of another maker is not taken for a Quillet");
  }

  dvlink::ReadFaults(root);

  // A pending firmware is installed by rewriting device.ini: only the
  // firmware version may change.
  std::string version;
  if (dvlink::ReadFirmwareVersion(dvlink::PendingFirmwarePath(root), version) &&
      !dvlink::IsDottedVersion(version))
    fuzz::Fail("a firmware file's version is dotted");
  if (dvlink::InstallPendingFirmware(root, version)) {
    dvlink::CardInfo installed;
    if (!dvlink::ReadCardInfo(root, installed)) fuzz::Fail("device.ini survives a firmware update");
    dvlink::CardInfo expected = info;
    expected.firmware = version;
    if (!SameInfo(installed, expected)) fuzz::Fail("a firmware update changes only the firmware version");
  }
  return 0;
}
