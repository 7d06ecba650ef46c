#include "platform/Beep.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

void Beep() {
  // The terminal bell, when the program has one; a screen reader speaks it.
  int fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  [[maybe_unused]] ssize_t n = write(fd, "\a", 1);
  close(fd);
}

}  // namespace platform
