#pragma once
// The dialog "Advanced Audio Options": time compression (a speed) and pause
// compression (a share and a shortest pause), opened by the Options sheet.
// The rules are send::AudioOptions'; the dialog shows them.
#include "send/AudioOptions.h"

class wxWindow;

namespace ui {

// Opens the Advanced Audio Options dialog with `values`; on OK stores the
// user's values there and returns true; Cancel changes nothing.
bool ShowAudioOptionsDialog(wxWindow* parent, send::AudioOptionValues& values);

}  // namespace ui
