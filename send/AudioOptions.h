// Provisional: filled in by speech15.
#pragma once
namespace send {
// The Advanced Audio Options values in their stored units.
struct AudioOptionValues {
  long TSM = 0;
  long TSMScale = 150000;
  long CompressPauses = 0;
  long CompressPausePercent = 50000;
  long MinPauseMS = 250;
};
}  // namespace send
