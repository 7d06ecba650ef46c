/*
 * Looks up the program's fixed texts by number in one table that is built once and then only read.
 * AppTitle in the header goes through the same lookup.
 */
#include "resources/strings.h"

#include <map>

namespace res {

std::string LoadString(int id) {
  // Built on the first call and kept until the program ends; later calls only search it.
  static const std::map<int, std::string> table = {
      {IDS_WINDOW_TITLE, "Quillet Transfer"},
      {IDS_FOLDER_SUFFIX, "<folder>"},
      {IDS_FOLDER_EMPTY, "<folder is empty>"},
      {IDS_PROGRAM_SHORT_NAME, "ql"},
      {IDS_FIRMWARE_SHORT_NAME, "qlx"},
      {IDS_FIRMWARE_PRODUCT, "Quillet Firmware"},
      {IDS_NOT_CONNECTED, "Quillet not connected"},
      {IDS_FIRMWARE_SENT,
       "The new firmware has successfully been sent to the Quillet.\nThe update process will start when you "
       "disconnect the Quillet from the USB port."},
      {IDS_MANUAL_NAME, "ql_doc.txt"},
      {IDS_READER_DOWNLOAD_FAILED,
       "A Tomeline Reader update is required for this version of Quillet Transfer,\nbut an error occurred while "
       "trying to download the update.\n\nPlease download the update through the Check For Updates option on the\n"
       "Tomeline Reader Help menu, or connect to the Internet\nbefore starting Quillet Transfer."},
      {IDS_APP_TITLE, "Quillet Transfer"},
  };
  // The const table has no operator[], so find is used, and an unknown number gives an empty
  // string without adding an entry.
  auto it = table.find(id);
  return it == table.end() ? std::string() : it->second;
}

}  // namespace res
