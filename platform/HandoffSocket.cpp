/*
 * Carries requests between processes of one user over a Unix stream socket. A frame is a 16-byte
 * header of four numbers (code, wparam, lparam, payload length) followed by the payload; an answer
 * is a single bare number. The client connects first, then posts frames or sends them and waits
 * for the answer. The server does its work only inside Poll, which accepts, reads, runs the
 * handler and removes finished connections. Since a handler may call back into the server, busy
 * and depth_ keep connection records in place while one runs.
 */
#include "platform/HandoffSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr size_t kHeader = 16;

// Low byte first on any machine: 0x01020304 goes out as 04 03 02 01.
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  // Without the cast, a byte of 0x80 or more could be sign-extended and overwrite the higher bits
  // with ones.
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
  return v;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  // The terminating NUL must fit as well, so a path exactly as long as sun_path is refused.
  if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // MSG_NOSIGNAL turns a vanished peer into a failed send instead of a SIGPIPE, which by default
    // ends the process.
    ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      // The server's sockets do not block, so a full send buffer is waited out here, for at most
      // five seconds each time.
      if (poll(&p, 1, 5000) <= 0) return false;
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

std::string Encode(const HandoffFrame& f) {
  std::string out;
  // These two payloads travel with a closing NUL that counts in the length: "/tmp" is sent with
  // length 5.
  bool text = f.code == kTargetFolder || f.code == kMediaChange;
  uint32_t length = static_cast<uint32_t>(f.payload.size() + (text ? 1 : 0));
  PutU32(out, f.code);
  PutU32(out, f.wparam);
  PutU32(out, f.lparam);
  PutU32(out, length);
  out += f.payload;
  if (text) out += '\0';
  return out;
}

std::string AnswerBytes(uint32_t v) {
  std::string out;
  PutU32(out, v);
  return out;
}

}  // namespace

std::string EncodeFileList(const std::vector<std::string>& paths) {
  std::string out;
  for (const std::string& p : paths) {
    out += p;
    out += '\0';
  }
  return out;
}

std::vector<std::string> DecodeFileList(const std::string& payload) {
  std::vector<std::string> paths;
  size_t start = 0;
  while (start < payload.size()) {
    size_t end = payload.find('\0', start);
    // A last path without its NUL is still taken; empty entries are dropped.
    if (end == std::string::npos) end = payload.size();
    if (end > start) paths.emplace_back(payload, start, end - start);
    start = end + 1;
  }
  return paths;
}

bool HandoffAnswersAtOnce(uint32_t code) {
  return code == kFileList || code == kTargetFolder || code == kLastResult;
}

HandoffClient::~HandoffClient() {
  if (fd_ >= 0) close(fd_);
}

bool HandoffClient::Connect(const std::string& socketPath) {
  sockaddr_un addr;
  if (!MakeAddress(socketPath, addr)) return false;
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd_);
    // Back to -1, so that Post refuses and the destructor does not close the number a second time.
    fd_ = -1;
    return false;
  }
  return true;
}

bool HandoffClient::Post(const HandoffFrame& frame) { return fd_ >= 0 && WriteAll(fd_, Encode(frame)); }

// Meant for frames the handler answers: the socket blocks with no time limit, so without an answer
// this waits until the connection ends.
std::optional<uint32_t> HandoffClient::Send(const HandoffFrame& frame) {
  if (!Post(frame)) return std::nullopt;
  return ReadAnswer();
}

std::optional<uint32_t> HandoffClient::ReadAnswer() {
  if (fd_ < 0) return std::nullopt;
  char buf[4];
  size_t got = 0;
  while (got < sizeof buf) {
    ssize_t n = recv(fd_, buf + got, sizeof buf - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // The end of the stream before all four bytes have come counts as no answer.
    if (n <= 0) return std::nullopt;
    got += static_cast<size_t>(n);
  }
  return GetU32(buf);
}

HandoffServer::~HandoffServer() { Close(); }

bool HandoffServer::Listen(const std::string& socketPath, Handler handler) {
  sockaddr_un addr;
  if (!MakeAddress(socketPath, addr)) return false;
  // A socket file left by a run that crashed would block the name.
  struct stat st {};
  if (lstat(socketPath.c_str(), &st) == 0) {
    // Only a socket is cleared away; anything else under this name stays, and Listen fails.
    if (!S_ISSOCK(st.st_mode)) return false;
    unlink(socketPath.c_str());
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  mode_t old = umask(0177);  // the socket file is created with mode 0600
  int rc = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // The umask belongs to the whole process, so it is restored right after bind.
  umask(old);
  if (rc != 0 || listen(fd, 64) != 0) {
    close(fd);
    return false;
  }
  // The members are set only once everything has worked, so a failed Listen leaves them as they
  // were.
  fd_ = fd;
  path_ = socketPath;
  handler_ = std::move(handler);
  return true;
}

void HandoffServer::Close() {
  for (Connection& c : connections_) {
    if (c.fd >= 0) close(c.fd);
    c.fd = -1;
    c.closed = true;
  }
  if (fd_ >= 0) {
    close(fd_);
    unlink(path_.c_str());
    fd_ = -1;
  }
  // During a handler, ReadFrom still holds a reference to its connection, so the records are only
  // marked closed here and a later Reap removes them.
  if (depth_ == 0) connections_.clear();
}

void HandoffServer::Accept() {
  for (;;) {
    int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // With nobody left waiting, accept4 fails on the non-blocking socket, which ends the loop.
    if (c < 0) return;
    ucred cred{};
    socklen_t len = sizeof cred;
    // Only processes of this user may hand work over.
    if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != geteuid()) {
      close(c);
      continue;
    }
    Connection conn;
    conn.id = nextId_++;
    conn.fd = c;
    connections_.push_back(std::move(conn));
  }
}

void HandoffServer::ReadFrom(Connection& c) {
  char buf[8192];
  for (;;) {
    ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n > 0) {
      c.buffer.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    c.closed = true;  // the peer is gone; frames already read are still handled
    break;
  }
  while (!c.busy && c.buffer.size() >= kHeader) {
    HandoffFrame f;
    f.code = GetU32(&c.buffer[0]);
    f.wparam = GetU32(&c.buffer[4]);
    f.lparam = GetU32(&c.buffer[8]);
    uint32_t length = GetU32(&c.buffer[12]);
    // An impossible length means the frame borders are lost, so the connection is given up with
    // all it had buffered.
    if (length > kMaxHandoffPayload) {
      c.closed = true;
      c.buffer.clear();
      return;
    }
    // An incomplete frame stays buffered for a later Poll: with length 5, 21 bytes are needed.
    if (c.buffer.size() < kHeader + length) return;
    f.payload.assign(c.buffer, kHeader, length);
    // Texts end at their first NUL, whatever the length says; the file list
    // is made of NUL-ended paths and is split by its reader.
    if (size_t nul = f.payload.find('\0'); nul != std::string::npos && f.code != kFileList) f.payload.resize(nul);
    // Asked before the erase, so a frame told to wait stays whole in the buffer and is offered
    // again by the next Poll while the connection is open.
    if (waitCheck_ && waitCheck_(f)) return;
    c.buffer.erase(0, kHeader + length);

    // A Poll made from inside the handler skips this connection, so its frames are handled one at
    // a time and in order.
    c.busy = true;
    ++depth_;
    std::optional<uint32_t> answer = handler_ ? handler_(f, c.id) : std::nullopt;
    --depth_;
    c.busy = false;
    if (answer && c.fd >= 0 && !WriteAll(c.fd, AnswerBytes(*answer))) c.closed = true;
    // The handler may have called Close, which sets fd to -1; the remaining frames are then left
    // alone.
    if (c.fd < 0) return;
  }
}

void HandoffServer::Reap() {
  // A nested Poll must not erase records that the outer one is still walking through.
  if (depth_ != 0) return;
  for (auto it = connections_.begin(); it != connections_.end();) {
    if (it->closed && !it->busy) {
      if (it->fd >= 0) close(it->fd);
      // Copied first, because the erase destroys the record and closed_ still needs the id.
      int id = it->id;
      it = connections_.erase(it);
      if (closed_) closed_(id);
    } else {
      ++it;
    }
  }
}

void HandoffServer::Poll() {
  if (fd_ < 0) return;
  Accept();
  for (Connection& c : connections_) {
    if (c.busy || c.fd < 0) continue;
    if (!c.closed || !c.buffer.empty()) ReadFrom(c);
  }
  Reap();
}

}  // namespace platform
