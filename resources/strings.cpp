#include "resources/strings.h"

#include <map>

namespace res {

std::string LoadString(int id) {
  static const std::map<int, std::string> table = {
      {IDS_WINDOW_TITLE, "Quillet Transfer"},
      {IDS_FOLDER_SUFFIX, "<folder>"},
      {IDS_FOLDER_EMPTY, "<folder is empty>"},
      {IDS_NOT_CONNECTED, "Quillet not connected"},
      {IDS_MANUAL_NAME, "ql_doc.txt"},
      {IDS_APP_TITLE, "Quillet Transfer"},
  };
  auto it = table.find(id);
  return it == table.end() ? std::string() : it->second;
}

}  // namespace res
