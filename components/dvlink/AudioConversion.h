#pragma once
// The audio step of a send: turns an audio file into what the device plays.
// Today the file is stored as it is. Time compression and pause compression
// (the send options' timeCompression, timeScale, compressPauses, ...) and
// "music" (notSpokenWord) belong here: this is the one place that decides
// what audio data reaches the card.
#include <string>

#include "CardWriter.h"
#include "Status.h"

namespace dvlink {

// Whether ConvertAudio re-times the file (else it stores it as it is).
bool RetimesAudio(const std::string& source, const DvSendOptions& options);

// Writes the device's form of the audio file `source` into `out` (which
// reports progress, keeps to the card's space and may be cancelled).
Status ConvertAudio(const std::string& source, const DvSendOptions& options, CardWriter& out);

}  // namespace dvlink
