#pragma once
// The audio step of a send: turns an audio file into what the device plays.
// Time compression and pause compression (the send options' timeCompression,
// timeScale, compressPauses, ...) and "music" (notSpokenWord) belong here:
// this is the one place that decides what audio data reaches the card.
// A ".wav" recording sent under a device name ending in ".mp3" (speech made
// from a document) is encoded to MP3, re-timed when the options ask for it;
// other files keep their format.
#include <string>

#include "CardWriter.h"
#include "Status.h"

namespace dvlink {

// Whether ConvertAudio re-encodes the file (else it stores it as it is);
// `deviceName` is the name the file gets on the card.
bool RetimesAudio(const std::string& source, const std::string& deviceName, const DvSendOptions& options);

// Writes the device's form of the audio file `source` into `out` (which
// reports progress, keeps to the card's space and may be cancelled).
Status ConvertAudio(const std::string& source, const std::string& deviceName, const DvSendOptions& options,
                    CardWriter& out);

}  // namespace dvlink
