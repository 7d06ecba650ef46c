#pragma once
// What the main window's controller asks of the window on screen. The wx
// main window implements it; without a window (the "init" run, a send from
// the command line) the controller has no view and these steps do nothing.
#include <string>
#include <vector>

namespace app {

// One line of the device list.
struct DeviceItem {
  enum Kind { Placeholder = 0, File = 1, Folder = 2 };
  std::string text;
  Kind kind = Placeholder;
  bool operator==(const DeviceItem&) const = default;
};

class MainView {
 public:
  virtual ~MainView() = default;
  // False while a modal dialog or message box of the program is open over it.
  virtual bool IsTopLevelEnabled() const = 0;
  // True while this window is the desktop's active window, not another
  // program's.
  virtual bool IsForeground() const { return true; }
  // Restores the window when minimised and brings it to the front.
  virtual void BringToFront() = 0;
  // Ends the window's run as its Close button does.
  virtual void CloseWindow() = 0;
  virtual void ShowStatusText(const std::string& text) = 0;
  // Speaks a result or change the user did not ask for by the key just
  // pressed (the status line alone is not heard by a screen reader).
  virtual void Announce(const std::string& text) = 0;
  virtual void SetQueuedButtonEnabled(bool enabled) = 0;

  // The device list: the lines, the caret on line 0 and nothing selected.
  virtual void ShowDeviceItems(const std::vector<DeviceItem>& items) = 0;
  // The lines selected, in list order.
  virtual std::vector<int> SelectedDeviceLines() const = 0;
  virtual void ClearDeviceSelection() = 0;
  // The line under the caret; -1 when none.
  virtual int DeviceCaretLine() const { return -1; }
  // Puts the caret on a line without selecting it: a refresh or a delete
  // never chooses a line the user did not pick.
  virtual void SetDeviceCaret(int line) = 0;
  // Selects one line and scrolls it to the top.
  virtual void SelectDeviceLineAtTop(int line) = 0;
  virtual void ShowDeviceFolder(const std::string& folder) = 0;
  virtual std::string DeviceFolderText() const = 0;

  // The favourites box: the entries, the first selected.
  virtual void ShowFavourites(const std::vector<std::string>& entries) = 0;
  virtual int SelectedFavourite() const = 0;

  // The PC browser.
  virtual std::string PcFolder() const = 0;
  virtual std::vector<std::string> PcSelection() const = 0;
  // Shows a folder; the focus goes to the file list when `focusList` is set
  // or it was there, else it stays where it was.
  virtual void NavigatePcFolder(const std::string& folder, bool focusList) = 0;
  // Moves the focus to the file list; false when the list cannot take it.
  virtual bool FocusPcFileList() = 0;

  // The wait cursor during a long command.
  virtual void SetBusy(bool busy) = 0;

  // The preview pane: its text, shown at once; the start of its selection
  // (where the caret was); the caret put there, scrolled into view.
  virtual void ShowPreviewText(const std::string& text) { (void)text; }
  virtual int PreviewSelectionStart() const { return 0; }
  virtual void SetPreviewCaret(int position) { (void)position; }
};

}  // namespace app
