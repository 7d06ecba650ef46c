#pragma once
// The string table: each numbered text of the program, in one place.
#include <string>

namespace res {

// String numbers.
enum StringId : int {
  IDS_WINDOW_TITLE = 102,  // the main window's title
  IDS_FOLDER_SUFFIX = 103, // marks folders in the device list
  IDS_FOLDER_EMPTY = 104,  // the placeholder of an empty device folder
  IDS_PROGRAM_SHORT_NAME = 106,   // the program's name towards the update tool
  IDS_FIRMWARE_SHORT_NAME = 107,  // the firmware's name towards the update tool; firmware files begin with it
  IDS_FIRMWARE_PRODUCT = 108,     // the firmware's product name towards the update tool
  IDS_NOT_CONNECTED = 109, // the space line without a device
  IDS_FIRMWARE_SENT = 110,        // after firmware was sent
  IDS_MANUAL_NAME = 114,   // the user manual's file name
  IDS_READER_DOWNLOAD_FAILED = 115,  // the reader update could not be fetched
  IDS_APP_TITLE = 57344,   // the application title, the caption of every message
};

// The text of a string number; empty for an unknown number.
std::string LoadString(int id);

// The application title, "Quillet Transfer".
inline std::string AppTitle() { return LoadString(IDS_APP_TITLE); }

}  // namespace res
