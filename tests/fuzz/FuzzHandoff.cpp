// The running instance's side of the hand-off socket: whatever bytes a
// second instance sends, the server takes complete frames apart, answers the
// frames that are answered, and drops the connection when the peer goes or
// a frame is too long. A send request is handled the way the window handles
// it, pumping events, so the server is re-entered while it handles a frame.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

#include "FuzzSupport.h"
#include "platform/HandoffSocket.h"

namespace {

struct Server {
  platform::HandoffServer server;
  std::string socketPath;
  size_t frames = 0;
  int depth = 0;
};

Server& TheServer() {
  static Server* s = [] {
    auto* made = new Server;
    made->socketPath = fuzz::WorkFolder() + "/handoff";
    bool listening = made->server.Listen(made->socketPath, [made](const platform::HandoffFrame& frame, int) {
      ++made->frames;
      if (frame.payload.size() > platform::kMaxHandoffPayload) fuzz::Fail("a payload is at most 4 MiB");
      if (frame.code != platform::kFileList && frame.payload.find('\0') != std::string::npos) {
        fuzz::Fail("a text payload ends at its first NUL");
      }
      if (frame.code == platform::kFileList) {
        for (const std::string& path : platform::DecodeFileList(frame.payload)) {
          if (path.empty() || path.find('\0') != std::string::npos) fuzz::Fail("a listed path is whole and not empty");
        }
      }
      if (frame.code == platform::kSendHanded && made->depth < 2) {
        ++made->depth;
        made->server.Poll();  // the progress dialog pumps events during a send
        --made->depth;
      }
      return platform::HandoffAnswersAtOnce(frame.code) ? std::optional<uint32_t>(1) : std::nullopt;
    });
    if (!listening) std::abort();
    return made;
  }();
  return *s;
}

int ConnectTo(const std::string& path) {
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
  return fd;
}

// Reads what the server answered; true once it has closed the connection.
bool DrainAnswers(int fd) {
  char buffer[4096];
  for (;;) {
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    if (n < 0 && errno == EINTR) continue;
    return true;  // end of stream, or the server reset it
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Server& s = TheServer();
  int fd = ConnectTo(s.socketPath);
  size_t sent = 0;
  bool closed = false;
  // The server reads only when polled, so the bytes go in as it takes them.
  for (int round = 0; round < 100000 && sent < size && !closed; ++round) {
    ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n > 0) sent += static_cast<size_t>(n);
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) closed = true;
    s.server.Poll();
    closed = closed || DrainAnswers(fd);
  }
  shutdown(fd, SHUT_WR);
  // The peer is gone: the server handles what it has and closes its end.
  for (int round = 0; round < 100000 && !closed; ++round) {
    s.server.Poll();
    closed = DrainAnswers(fd);
    if (!closed) poll(nullptr, 0, 0);
  }
  close(fd);
  if (!closed) fuzz::Fail("the server lets go of a connection whose peer has left");
  return 0;
}
