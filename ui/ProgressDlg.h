#pragma once
// The progress dialog of every long operation: a small looping animation, a
// line of text, a bar and Cancel. Cancel (also Escape and Enter) only marks
// the operation cancelled; the operation sees it at its next step and closes
// the dialog itself. One dialog serves a whole session: hidden after a batch,
// shown afresh for the next.
#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "app/Progress.h"

class wxButton;
class wxGauge;
class wxStaticBitmap;
class wxStaticText;

namespace ui {

class CProgressDlg : public wxDialog, public app::ProgressWindow {
 public:
  explicit CProgressDlg(wxWindow* owner);
  ~CProgressDlg() override;

  // Only effective before Create.
  void SetCancelVisible(bool visible) { showCancel_ = visible; }
  // Creates and shows the window, centred over the owner.
  bool Create();
  // Shows a created window again for a new operation, as a new one would be:
  // empty text, an empty bar, Cancel not pressed, centred, focus on Cancel.
  void Restart(const std::string& caption, bool cancelVisible);
  // Hides the window between operations; the animation stops meanwhile.
  void Finish();

  bool Update(int position, int range) override;
  bool WasCancelled() const override { return !model_.GoOn(); }
  void SetText(const std::string& text) override;
  void SetCaption(const std::string& caption) override;

  // The frames of the animation: 9 pictures of 260 by 40 pixels.
  static std::vector<wxBitmap> AnimationFrames();

 private:
  void ShowOverOwner();
  void OnCancel(wxCommandEvent& event);
  void OnFrame(wxTimerEvent& event);

  wxWindow* owner_;
  bool showCancel_ = true;
  app::ProgressModel model_;
  wxStaticBitmap* animation_ = nullptr;
  wxStaticText* text_ = nullptr;
  wxGauge* bar_ = nullptr;
  wxButton* cancel_ = nullptr;
  std::vector<wxBitmap> frames_;
  size_t frame_ = 0;
  wxTimer frameTimer_;
  wxString caption_;  // the window's title, also before it exists
};

// Opens progress dialogs over the main window and keeps the main window
// disabled while one is open. It keeps one dialog for all its operations:
// a window that takes hand-off after hand-off for a whole session would
// otherwise grow with every dialog the toolkit builds and tears down.
class ProgressDialogFactory : public app::ProgressFactory {
 public:
  explicit ProgressDialogFactory(wxWindow* owner) : owner_(owner) {}
  ~ProgressDialogFactory() override;
  ProgressDialogFactory(const ProgressDialogFactory&) = delete;
  ProgressDialogFactory& operator=(const ProgressDialogFactory&) = delete;

  // While an operation holds the kept dialog, a nested one gets a dialog of
  // its own, deleted when it ends.
  std::unique_ptr<app::ProgressWindow> Open(const std::string& caption, bool cancelVisible) override;

 private:
  wxWindow* owner_;
  wxWeakRef<CProgressDlg> kept_;
  bool keptInUse_ = false;
};

}  // namespace ui
