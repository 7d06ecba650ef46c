#pragma once
// Both ends of the hand-off between two instances of ql, over the socket of
// platform/HandoffSocket.h.
#include <map>
#include <optional>
#include <string>

#include "app/TransferCommandLine.h"
#include "platform/HandoffSocket.h"

namespace app {

class CQLUI;

// The running instance's end: turns frames into operations of the window's
// controller. Each connection keeps its own stored texts and result, so two
// second instances never mix their files or read each other's result.
class HandoffReceiver {
 public:
  explicit HandoffReceiver(CQLUI& window) : window_(window) {}
  std::optional<uint32_t> OnFrame(const platform::HandoffFrame& frame, int connection);
  int LastResult() const { return lastResult_; }
  // A send asked for while another hand-off runs waits its turn instead of
  // being refused; each connection's list and result stay its own.
  bool MustWait(const platform::HandoffFrame& frame) const;
  // The connection has gone: its texts and result go with it.
  void Forget(int connection) { stored_.erase(connection); }
  size_t StoredCount() const { return stored_.size(); }
  // Serves a hand-off server with this receiver.
  void Serve(platform::HandoffServer& server);

 private:
  struct Stored {
    std::string files;
    std::string folder;
    std::optional<int> result;
  };
  CQLUI& window_;
  std::map<int, Stored> stored_;
  int lastResult_ = 0;
};

// The second instance's end: hands the command line to the running instance
// and returns this process's exit code. A running instance that has no window
// (nobody listens) gives 0, except for files: they are not sent, which is 2
// (busy). Whatever was not sent is said on standard error.
int RunSecondInstance(const TransferCommandLine& line, const std::string& socketPath);

// The path of the hand-off socket in the runtime folder; empty when there is
// no private runtime folder.
std::string HandoffSocketPath();

}  // namespace app
