#include "app/Handoff.h"

#include <cstdio>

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
      // No stored list means it was refused: busy, and never a send of nothing.
      std::vector<std::string> files = platform::DecodeFileList(s.files);
      int result = files.empty() ? 2 : window_.SendHandedFiles(frame.wparam, files, s.folder);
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

bool HandoffReceiver::MustWait(const HandoffFrame& frame) const {
  return frame.code == platform::kSendHanded && window_.HandoffInProgress();
}

void HandoffReceiver::Serve(platform::HandoffServer& server) {
  server.SetWaitCheck([this](const HandoffFrame& f) { return MustWait(f); });
  server.SetClosedHandler([this](int connection) { Forget(connection); });
}

namespace {

int Busy() {
  std::fprintf(stderr, "Quillet Transfer is busy with another send; nothing was sent. Try again later.\n");
  return 2;
}

}  // namespace

int RunSecondInstance(const TransferCommandLine& line, const std::string& socketPath) {
  platform::HandoffClient client;
  if (!client.Connect(socketPath)) {
    // The running instance has no window: it is sending from its own command
    // line, and files handed now would never be sent.
    return line.files.empty() ? 0 : Busy();
  }

  if (line.mediaChange.empty() && !line.deviceChange && line.files.empty()) {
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
  std::vector<std::string> absolute;
  std::string here = platform::CurrentFolder();
  for (const std::string& f : line.files) {
    absolute.push_back(f[0] == '/' || here.empty() ? f : here + "/" + f);
  }
  const std::string files = platform::EncodeFileList(absolute);
  // Both texts are stored before the send is asked for; a refused list means
  // the window is busy, and the send is not asked for at all.
  auto stored = client.Send({platform::kFileList, 0, 0, files});
  if (stored && *stored == 0) return Busy();
  stored = stored ? client.Send({platform::kTargetFolder, 0, 0, line.targetFolder}) : stored;
  if (stored && *stored == 0) return Busy();
  auto result = stored ? client.Send({platform::kSendHanded, line.HandoffFlags(), 1, {}}) : stored;
  if (result) result = client.Send({platform::kLastResult, 0, 0, {}});
  if (!result) {
    std::fprintf(stderr, "Quillet Transfer ended before the files were sent.\n");
    return 1;
  }
  if (*result == 2) return Busy();
  if (*result != 0) std::fprintf(stderr, "Quillet Transfer could not send every file; see its window.\n");
  return static_cast<int>(*result);
}

std::string HandoffSocketPath() {
  std::string runtime = platform::RuntimeFolder();
  return runtime.empty() ? std::string() : runtime + "/" + platform::kHandoffSocketName;
}

}  // namespace app
