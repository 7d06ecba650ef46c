// Provisional: filled in by speech15.
#include "ui/AudioOptionsDlg.h"

namespace ui {

bool ShowAudioOptionsDialog(wxWindow*, send::AudioOptionValues&) { return false; }

}  // namespace ui
