#pragma once
// What the three plug-ins share: the FilterFile contract around a reader.
#include <cstdint>
#include <string>

#include "TextBuilder.h"

namespace filters {

// The folder of the shared library this code is part of.
std::string OwnFolder();

// Runs `read` with a builder sized to the buffer and delivers the text by
// the contract; the result is FilterFile's.
template <class Reader>
int32_t RunFilter(const char* path, char* buffer, uint32_t bufferSize, uint32_t* count, int32_t* reserved,
                  Reader read) {
  if (reserved) *reserved = 0;
  if (count) *count = 0;
  if (buffer && bufferSize > 0) buffer[0] = '\0';
  if (!path || !buffer || bufferSize == 0) return 0;
  try {
    TextBuilder out(bufferSize);
    if (!read(std::string(path), out)) return 0;
    return DeliverText(out.Text(), out.Produced(), buffer, bufferSize, count) ? 1 : 0;
  } catch (...) {  // out of memory: a failure, never an exception across the C edge
    return 0;
  }
}

// The same for a reader that tells why it refused a file: `read` is
// called as read(path, out, reason) and sets `reason` (a FILTER_REASON_
// code) when it returns false; the reason goes to *reserved.
template <class Reader>
int32_t RunFilterWithReason(const char* path, char* buffer, uint32_t bufferSize, uint32_t* count,
                            int32_t* reserved, Reader read) {
  int32_t reason = 0;
  const int32_t result = RunFilter(path, buffer, bufferSize, count, reserved,
                                   [&](const std::string& p, TextBuilder& out) { return read(p, out, reason); });
  if (result == 0 && reserved) *reserved = reason;
  return result;
}

}  // namespace filters

#define FILTER_EXPORT extern "C" __attribute__((visibility("default")))
