/*
 * Draws 16 bytes from the kernel, stamps the version and variant bits on them, and prints such
 * bytes as braced text.
 */
#include "platform/Guid.h"

#include <cstdio>
#include <sys/random.h>

namespace platform {

Guid NewGuid() {
  Guid g{};
  size_t got = 0;
  while (got < g.size()) {
    ssize_t n = getrandom(g.data() + got, g.size() - got, 0);
    if (n <= 0) return Guid{};
    got += static_cast<size_t>(n);
  }
  // Only the upper four bits are replaced: 0xAB becomes 0x4B.
  g[7] = static_cast<uint8_t>((g[7] & 0x0F) | 0x40);  // version 4 (high byte of Data3)
  g[8] = static_cast<uint8_t>((g[8] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}

std::string GuidText(const Guid& g) {
  char buf[40];
  // Leading bytes 01 02 03 04 print as 04030201.
  std::snprintf(buf, sizeof buf,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                g[3], g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12],
                g[13], g[14], g[15]);
  return buf;
}

}  // namespace platform
