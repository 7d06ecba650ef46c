#pragma once
// Small protected audio books for the tests: a header with a table of
// contents and a dictionary of text pairs (see components/filters/AaHeader.h),
// then bytes that stand for the protected audio.
#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace testing_support {

inline void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The dictionary block: the count, then each pair as 0, key length, value length, key, value.
inline std::string AaDictionary(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string block;
  PutU32(block, static_cast<uint32_t>(pairs.size()));
  for (const auto& [key, value] : pairs) {
    block += '\0';
    PutU32(block, static_cast<uint32_t>(key.size()));
    PutU32(block, static_cast<uint32_t>(value.size()));
    block += key + value;
  }
  return block;
}

// A whole book: file size, magic, three table entries (a first block, the
// dictionary, the audio), the blocks themselves.
inline std::string AaBook(const std::vector<std::pair<std::string, std::string>>& pairs, size_t audioBytes = 4096) {
  const std::string first(8, '\x01');
  const std::string dictionary = AaDictionary(pairs);
  const uint32_t tableEnd = 16 + 3 * 12;
  const uint32_t dictionaryAt = tableEnd + static_cast<uint32_t>(first.size());
  const uint32_t audioAt = dictionaryAt + static_cast<uint32_t>(dictionary.size());
  std::string book;
  PutU32(book, audioAt + static_cast<uint32_t>(audioBytes));
  PutU32(book, 0x57907536u);
  PutU32(book, 3);
  PutU32(book, 0);
  for (auto [index, at, size] : {std::tuple<uint32_t, uint32_t, uint32_t>{0, tableEnd, uint32_t(first.size())},
                                 {1, dictionaryAt, uint32_t(dictionary.size())},
                                 {2, audioAt, uint32_t(audioBytes)}}) {
    PutU32(book, index);
    PutU32(book, at);
    PutU32(book, size);
  }
  book += first + dictionary;
  for (size_t i = 0; i < audioBytes; ++i) book += static_cast<char>((i * 131 + 7) & 0xFF);
  return book;
}

}  // namespace testing_support
