#pragma once
// Re-timing and MP3 encoding of recordings, for the device library:
// speech is sped up without changing its pitch (SoundTouch tempo), long
// pauses can be shortened, and the result is written as MP3 (LAME).
// Everything streams, so a recording of many hours needs little memory.
#include <cstdint>
#include <functional>
#include <string>

namespace audiotools {

struct RetimeOptions {
  double scale = 1.0;            // speed: 1.5 plays in two thirds of the time (0.5 to 4.0)
  bool compressPauses = false;
  int minPauseMs = 250;          // pauses up to this long are kept as they are
  int compressPausePercent = 50; // longer pauses lose this share of their length (0 to 100)
  int bitrateKbps = 0;           // 0: the source's own; for PCM 64 for mono, 128 for stereo
};

// The options from the stored settings units: TSMScale is the speed × 100000,
// CompressPausePercent the percent × 1000, MinPauseMS milliseconds. With
// time compression off the speed is 1.
RetimeOptions RetimeOptionsFromSettings(bool timeCompression, uint32_t tsmScale,
                                        bool compressPauses, uint32_t compressPausePercent,
                                        uint32_t minPauseMs);

enum class AudioResult {
  Ok = 0,
  CannotRead,    // the source is missing or not audio
  CannotWrite,   // the target cannot be created or written
  BadArgument,   // an option out of range
  Cancelled,     // the progress callback asked to stop
};

const char* AudioResultText(AudioResult result);

// Told how far the work is, in source frames (total 0 when unknown);
// answering false stops the work. Called a few hundred times per file at most.
using AudioProgress = std::function<bool(uint64_t doneFrames, uint64_t totalFrames)>;

// Decodes `source` (MP3, WAV, ...), applies the options and writes `target`
// as MP3, never at a higher bit rate than a compressed source has. The
// target is created anew: when a file or link of that name exists already,
// nothing is written (CannotWrite). On any failure or cancel no target file
// is left. The target must not be the source itself (BadArgument).
AudioResult RetimeToMp3(const std::string& source, const std::string& target,
                        const RetimeOptions& options, const AudioProgress& progress = {});

// Encodes `source` (for example speech made from text, a .wav) to MP3 as it is.
AudioResult EncodeToMp3(const std::string& source, const std::string& target,
                        int bitrateKbps = 0, const AudioProgress& progress = {});

// The LAME version numbers.
struct EncoderVersion {
  int major = 0, minor = 0;
  int psyMajor = 0, psyMinor = 0;
};
EncoderVersion GetEncoderVersion();

}  // namespace audiotools
