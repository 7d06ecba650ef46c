// Provisional: filled in by speech15.
#include "app/CQLUI.h"

namespace app {

void CQLUI::ApplyPlaybackRate() {}

}  // namespace app
