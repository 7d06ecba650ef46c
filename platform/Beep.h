#pragma once
// The plain warning beep for places without a window (the window's beep goes
// through the Prompter of the user interface).
namespace platform {
void Beep();
}
