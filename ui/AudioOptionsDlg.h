// Provisional: filled in by speech15.
#pragma once
#include "send/AudioOptions.h"
class wxWindow;
namespace ui {
// Opens the Advanced Audio Options dialog with `values`; on OK stores the
// user's values there and returns true; Cancel changes nothing.
bool ShowAudioOptionsDialog(wxWindow* parent, send::AudioOptionValues& values);
}  // namespace ui
