#pragma once
// The device text of a source converted in pieces of `piece` bytes, as the
// device library converts a file read piece by piece (for the tests and the
// fuzz target, which compare it with the text converted whole).
#include <algorithm>
#include <string>

#include "TextConversion.h"

namespace dvlink {

inline std::string PreparedInPieces(const std::string& raw, const TextOptions& options, size_t piece) {
  EncodingDetector detector;
  for (size_t at = 0; at < raw.size(); at += piece) detector.Feed(raw.data() + at, std::min(piece, raw.size() - at));
  TextDecoder decoder(detector.Finish());
  DeviceTextJoiner joiner(options);
  std::string out;
  for (size_t at = 0; at < raw.size(); at += piece) {
    std::string decoded;
    decoder.Feed(raw.data() + at, std::min(piece, raw.size() - at), decoded);
    joiner.Feed(decoded.data(), decoded.size(), out);
  }
  std::string rest;
  decoder.Finish(rest);
  joiner.Feed(rest.data(), rest.size(), out);
  joiner.Finish(out);
  return out;
}

}  // namespace dvlink
