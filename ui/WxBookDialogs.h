#pragma once
// The range dialogs of a book send, shown over the main window. In unattended
// runs (the automation seam) what a dialog would show goes to the log and its
// choice comes from the answers.
#include <string>

#include "books/BookDialogs.h"

class wxWindow;

namespace app {
class AutomationPrompter;
}

namespace ui {

class CAudioRangeDlg;
class CBookRangeDlg;

class WxBookDialogs : public books::BookDialogs {
 public:
  WxBookDialogs(wxWindow* owner, app::AutomationPrompter* automation) : owner_(owner), automation_(automation) {}
  bool ChooseBookRange(books::BookRange& range) override;
  bool ChooseAudioRange(books::AudioRange& range) override;
  void DeviceGone() override;
  void MediumLeft(const std::string& root) override;

 private:
  bool ChooseBookRangeUnattended(books::BookRange& range);

  wxWindow* owner_;
  app::AutomationPrompter* automation_;
  CBookRangeDlg* bookDialog_ = nullptr;    // while it is open
  CAudioRangeDlg* audioDialog_ = nullptr;  // while it is open
};

}  // namespace ui
