/*
 * Moves whole buffers over a stream socket, which may take or deliver fewer bytes per call than
 * asked, by looping until nothing is left.
 */
#include "components/tne/WorkerChannel.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace tne::channel {

bool SendAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t sent = send(fd, p, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      // TNE's end is non-blocking, so a full socket buffer is waited out here instead of counting
      // as a failure.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd wait{fd, POLLOUT, 0};
        poll(&wait, 1, -1);
        continue;
      }
      return false;
    }
    p += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool ReceiveAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t got = recv(fd, p, size, 0);
    if (got == 0) return false;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

}  // namespace tne::channel
