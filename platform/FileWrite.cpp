/*
 * Hands a buffer to write() in as many calls as it takes; a size of zero succeeds without any.
 */
#include "platform/FileWrite.h"

#include <cerrno>
#include <unistd.h>

namespace platform {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace platform
