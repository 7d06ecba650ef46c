// The audio engine's playback rate from the settings.
#include "app/CQLUI.h"

namespace app {

// Provisional: filled in by speech15.
void CQLUI::ApplyPlaybackRate() {}

}  // namespace app
