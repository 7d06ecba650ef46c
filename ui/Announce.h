#pragma once
// The one way the program says something the user did not ask for by the key
// just pressed: the end of a send, a queued file, the size of a range, the
// Quillet leaving. A status line alone is not heard: screen readers speak
// text changes only of the object that has the focus.
//
// The text becomes, for a moment, the accessible description of the object
// the screen reader is on (the focused control, or the line under a list's
// caret). Orca speaks a description change of its object of interest in
// every version since 3.x, Debian 12's Orca 43 among them; the newer ATK
// "announcement" and "notification" signals are heard only by Orca 45.2 and
// later, and sending both would make those speak twice.
#include <wx/string.h>

class wxStaticText;

namespace ui {

// Speaks `text` once the focus has settled (a dialog that just closed has
// given the focus back). Texts asked for in quick succession are spoken
// together, in order. Nothing is said while no window of the program is active.
void Announce(const wxString& text);

// Starts following where the screen reader is; called once, before the first
// window shows (an announcement lands where the last focus event went).
void StartAnnouncements();

// A dialog's status line (marked with the status-bar role) shows `text`; a
// change while the dialog is on screen is also spoken. What a line shows as
// its dialog is built is only shown: the dialog says its own name and focus.
void ShowStatusLine(wxStaticText* line, const wxString& text);

}  // namespace ui
