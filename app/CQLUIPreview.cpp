// The preview pane.
#include "app/CQLUI.h"

namespace app {

// Provisional: filled in by preview17.
void CQLUI::SetPreviewText(const std::string& text) { (void)text; }

// Provisional: filled in by preview17.
bool CQLUI::PlayPreview(const std::string& file, bool temporary) {
  (void)file;
  (void)temporary;
  return false;
}

// Provisional: filled in by preview17.
std::string CQLUI::CleanPreviewText(const std::string& text) {
  (void)text;
  return {};
}

}  // namespace app
