// A filter plug-in for the tests whose behaviour the source file asks for:
// "fail" fails; "fill" fills the buffer exactly and reports its size;
// "nonul" fills the whole buffer without a NUL; anything else is copied as
// the text (cut by the contract).
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

extern "C" __attribute__((visibility("default"))) int32_t FilterFile(const char* path, char* buffer, uint32_t size,
                                                                     uint32_t* count, int32_t* reserved,
                                                                     const void*, int32_t, int32_t) {
  std::ifstream in(path, std::ios::binary);
  if (!in || size == 0) return 0;
  std::string content((std::istreambuf_iterator<char>(in)), {});
  *reserved = 0;
  if (content == "fail") return 0;
  if (content == "fill" || content == "nonul") {
    std::memset(buffer, 'a', size);
    if (content == "fill") buffer[size - 1] = '\0';
    *count = size;
    return 1;
  }
  size_t keep = content.size() < size ? content.size() : size - 1;
  std::memcpy(buffer, content.data(), keep);
  buffer[keep] = '\0';
  *count = static_cast<uint32_t>(content.size());
  return 1;
}
