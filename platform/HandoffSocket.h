#pragma once
// The hand-off between two instances of the program: a Unix-domain stream
// socket in the runtime folder, private to the user (mode 0600, and the
// server accepts only peers with its own uid). Frames are little-endian:
// u32 code, u32 wparam, u32 lparam, u32 payload length, payload.
//
// Which frames are answered (with one u32):
//   kFileList, kTargetFolder   at once: 1 stored, 0 refused
//   kSendHanded                when the send is done, if lparam is 1
//   kLastResult                at once: the result of this connection's last hand-off
//   kMediaChange, kDeviceCheck, kBringToFront: never
#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace platform {

inline constexpr char kHandoffSocketName[] = "QuilletTransferWndClass";

enum HandoffCode : uint32_t {
  kBringToFront = 0x0000,
  kSendHanded = 0x8066,    // wparam: 1 quiet, 2 delete after send, 4 no progress, 8 verify
  kMediaChange = 0x8067,   // payload: the volume path; wparam 1 when the medium left
  kDeviceCheck = 0x8068,
  kLastResult = 0x8069,
  kFileList = 0xA55AA55A,  // payload: paths, each followed by a NUL (see EncodeFileList)
  kTargetFolder = 0xA55AA55B,
};

// Frames larger than this are refused; the connection is dropped.
inline constexpr uint32_t kMaxHandoffPayload = 4u << 20;

struct HandoffFrame {
  uint32_t code = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
  std::string payload;  // without the terminating NUL
};

// The file list of a hand-off: each path followed by a NUL, the one byte a
// path cannot hold, so a name with a line feed or any other byte but "/"
// stays one path. Decoding drops empty entries.
std::string EncodeFileList(const std::vector<std::string>& paths);
std::vector<std::string> DecodeFileList(const std::string& payload);

// Whether a frame code is answered at once (see above).
bool HandoffAnswersAtOnce(uint32_t code);

// The second instance's side.
class HandoffClient {
 public:
  ~HandoffClient();
  // Connects to the running instance; false when none listens.
  bool Connect(const std::string& socketPath);
  bool Post(const HandoffFrame& frame);
  // Posts and waits for the answer; nothing when the other side went away.
  std::optional<uint32_t> Send(const HandoffFrame& frame);
  // Waits for one answer (no time limit; ends when the other side closes).
  std::optional<uint32_t> ReadAnswer();

 private:
  int fd_ = -1;
};

// The first instance's side. Runs on the one UI thread: Poll() is called
// from a timer and dispatches the complete frames. A handler may run a long
// operation that pumps events, so Poll() may be re-entered: a connection whose
// frame is being handled is left alone until that handler returns.
class HandoffServer {
 public:
  // Returns the answer for frames that are answered, nothing for the others.
  using Handler = std::function<std::optional<uint32_t>(const HandoffFrame&, int connectionId)>;

  // True for a frame that must wait its turn: it stays unread on its
  // connection and is offered again at a later Poll().
  using WaitCheck = std::function<bool(const HandoffFrame&)>;
  // Told when a connection has gone, so what was kept for it can go too.
  using ClosedHandler = std::function<void(int connectionId)>;

  ~HandoffServer();
  // Listens on the path; a stale socket file of an earlier run is replaced.
  bool Listen(const std::string& socketPath, Handler handler);
  void SetWaitCheck(WaitCheck check) { waitCheck_ = std::move(check); }
  void SetClosedHandler(ClosedHandler closed) { closed_ = std::move(closed); }
  size_t ConnectionCount() const { return connections_.size(); }
  void Close();
  bool IsListening() const { return fd_ >= 0; }
  void Poll();

 private:
  struct Connection {
    int id = 0;
    int fd = -1;
    std::string buffer;
    bool busy = false;
    bool closed = false;
  };
  void Accept();
  void ReadFrom(Connection& c);
  void Reap();

  int fd_ = -1;
  std::string path_;
  Handler handler_;
  WaitCheck waitCheck_;
  ClosedHandler closed_;
  std::list<Connection> connections_;
  int nextId_ = 1;
  int depth_ = 0;
};

}  // namespace platform
