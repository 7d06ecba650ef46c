#pragma once
// The GTK file chooser inside the PC browser leaves some of its parts without
// a spoken name (its file list is called "Files" like the device list, the
// type box and the side bar's rows say nothing). This names them through
// their GTK accessibles.
class wxFileCtrl;

namespace ui {

// The spoken names of the chooser's parts.
inline constexpr const char* kPcFileListName = "PC files";
inline constexpr const char* kPlacesName = "Places";
inline constexpr const char* kFileTypeName = "Files of type";
inline constexpr const char* kPcBrowserName = "PC browser";

void NameFileChooserParts(wxFileCtrl* chooser);

}  // namespace ui
