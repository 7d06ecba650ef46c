#pragma once
// The string table: each numbered text of the program, in one place.
#include <string>

namespace res {

// String numbers.
enum StringId : int {
  IDS_WINDOW_TITLE = 102,  // the main window's title
  IDS_FOLDER_SUFFIX = 103, // marks folders in the device list
  IDS_FOLDER_EMPTY = 104,  // the placeholder of an empty device folder
  IDS_NOT_CONNECTED = 109, // the space line without a device
  IDS_MANUAL_NAME = 114,   // the user manual's file name
  IDS_APP_TITLE = 57344,   // the application title, the caption of every message
};

// The text of a string number; empty for an unknown number.
std::string LoadString(int id);

// The application title, "Quillet Transfer".
inline std::string AppTitle() { return LoadString(IDS_APP_TITLE); }

}  // namespace res
