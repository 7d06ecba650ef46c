// Talking books in the preview pane.
#include "app/CQLUI.h"

namespace app {

// Provisional: filled in by books17.
void CQLUI::PreviewTalkingBook(const std::string& bookPath) { (void)bookPath; }

}  // namespace app
