#include "app/Handoff.h"

#include "app/CQLUI.h"
#include "platform/Folders.h"

namespace app {

using platform::HandoffFrame;

std::optional<uint32_t> HandoffReceiver::OnFrame(const HandoffFrame& frame, int connection) {
  switch (frame.code) {
    case platform::kFileList:
    case platform::kTargetFolder: {
      Stored& s = stored_[connection];
      std::string& target = frame.code == platform::kFileList ? s.files : s.folder;
      return window_.ReceiveHandoffText(frame.code, frame.payload, target) ? 1u : 0u;
    }
    case platform::kSendHanded: {
      Stored s = stored_[connection];
      stored_[connection] = Stored{};
      int result = window_.SendHandedFiles(frame.wparam, s.files, s.folder);
      stored_[connection].result = result;
      lastResult_ = result;
      if (frame.lparam != 0) return 0u;  // stands for the "done" event
      return std::nullopt;
    }
    case platform::kLastResult: {
      auto it = stored_.find(connection);
      int result = it != stored_.end() && it->second.result ? *it->second.result : lastResult_;
      if (it != stored_.end()) stored_.erase(it);
      return static_cast<uint32_t>(result);
    }
    case platform::kMediaChange:
      window_.OnMediaChange(frame.payload, frame.wparam & 1);
      return std::nullopt;
    case platform::kDeviceCheck:
      window_.RequestDeviceCheck();
      return std::nullopt;
    case platform::kBringToFront:
      window_.BringToFront();
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

int RunSecondInstance(const TransferCommandLine& line, const std::string& socketPath) {
  platform::HandoffClient client;
  if (!client.Connect(socketPath)) return 0;

  if (line.mediaChange.empty() && !line.deviceChange && line.fileList.empty()) {
    client.Post({platform::kBringToFront, 0, 0, {}});
    return 0;
  }
  if (!line.mediaChange.empty()) {
    client.Post({platform::kMediaChange, line.mediaLeft ? 1u : 0u, line.mediaLeft ? 1u : 0u, line.mediaChange});
    return 0;
  }
  if (line.deviceChange) {
    client.Post({platform::kDeviceCheck, 0, 0, {}});
    return 0;
  }
  // The running instance started elsewhere: relative paths are made
  // absolute here, against this process's own folder.
  std::string files;
  std::string here = platform::CurrentFolder();
  for (const std::string& f : line.Files()) {
    files += (f[0] == '/' || here.empty() ? f : here + "/" + f) + "\n";
  }
  // Both texts are stored before the send is asked for.
  client.Send({platform::kFileList, 0, 0, files});
  client.Send({platform::kTargetFolder, 0, 0, line.targetFolder});
  if (!client.Send({platform::kSendHanded, line.HandoffFlags(), 1, {}})) return 1;
  auto result = client.Send({platform::kLastResult, 0, 0, {}});
  return result ? static_cast<int>(*result) : 1;
}

std::string HandoffSocketPath() {
  std::string runtime = platform::RuntimeFolder();
  return runtime.empty() ? std::string() : runtime + "/" + platform::kHandoffSocketName;
}

}  // namespace app
