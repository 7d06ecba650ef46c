#pragma once
// Writing to an open file descriptor. No wx.
#include <cstddef>

namespace platform {

// Writes the whole buffer, going on after interrupted and short writes;
// false with errno set on failure.
bool WriteAll(int fd, const char* data, size_t size);

}  // namespace platform
