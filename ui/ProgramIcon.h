#pragma once
// The program's icon, from the icons folder beside the program (laid out as
// the desktop's icon theme: icons/hicolor/<size>/apps/quillet-transfer.png
// and scalable/apps/quillet-transfer.svg), so a staged tree and an installed
// program both find their own.
#include <string>

#include <wx/bmpbndl.h>

namespace ui {

// The icon of the program in `programFolder` at `size` pixels (drawn from
// the SVG, or the nearest PNG when the SVG cannot be read); empty when
// neither is there.
wxBitmapBundle ProgramIcon(int size, const std::string& programFolder);

// Gives every window of the program the icon (the window list, Alt+Tab).
void UseProgramIconForWindows(const std::string& programFolder);

}  // namespace ui
