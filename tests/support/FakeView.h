#pragma once
// A main window on paper: it records what the controller shows and answers
// with the selection and texts a test sets.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/DeviceDialogs.h"
#include "app/MainView.h"

namespace testing_support {

class FakeView : public app::MainView, public app::DeviceDialogs {
 public:
  bool enabled = true;
  bool foreground = true;  // the active window of the desktop
  int broughtToFront = 0;
  bool closed = false;
  std::vector<std::string> status;
  std::vector<std::string> announced;  // what the screen reader was asked to speak
  std::vector<app::DeviceItem> items;
  int deviceListings = 0;  // how often the device list was filled
  std::vector<int> selected;
  int caret = -1;
  int lineAtTop = -1;
  std::string deviceFolder;
  std::vector<std::string> favourites;
  int favourite = -1;
  std::string pcFolder;
  std::vector<std::string> pcSelection;
  std::vector<std::string> navigations;
  bool pcListEnabled = true;
  bool queuedEnabled = false;

  // Dialog answers.
  bool propertiesOk = false;
  app::FileProperties shownProperties;
  bool lockInDialog = false;
  bool newFolderOk = false;
  std::string newFolderName;

  bool IsTopLevelEnabled() const override { Touch(); return enabled; }
  bool IsForeground() const override { Touch(); return foreground; }
  void BringToFront() override { Touch(); ++broughtToFront; }
  void CloseWindow() override { Touch(); closed = true; }
  void ShowStatusText(const std::string& text) override { Touch(); status.push_back(text); }
  void Announce(const std::string& text) override { Touch(); announced.push_back(text); }
  void SetQueuedButtonEnabled(bool on) override { Touch(); queuedEnabled = on; }
  void ShowDeviceItems(const std::vector<app::DeviceItem>& shown) override { Touch();
    ++deviceListings;
    items = shown;
    selected.clear();
    caret = -1;
    if (!shown.empty() && shown.front().kind != app::DeviceItem::Placeholder) SetDeviceCaret(0);
  }
  std::vector<int> SelectedDeviceLines() const override { Touch(); return selected; }
  void ClearDeviceSelection() override { Touch(); selected.clear(); }
  int DeviceCaretLine() const override { Touch(); return caret; }
  void SetDeviceCaret(int line) override { Touch();
    caret = line;
    selected.clear();
  }
  void SelectDeviceLineAtTop(int line) override { Touch();
    lineAtTop = line;
    selected = {line};
  }
  void ShowDeviceFolder(const std::string& folder) override { Touch(); deviceFolder = folder; }
  std::string DeviceFolderText() const override { Touch(); return deviceFolder; }
  void ShowFavourites(const std::vector<std::string>& entries) override { Touch();
    favourites = entries;
    favourite = entries.empty() ? -1 : 0;
  }
  int SelectedFavourite() const override { Touch(); return favourite; }
  std::string PcFolder() const override { Touch(); return pcFolder; }
  std::vector<std::string> PcSelection() const override { Touch(); return pcSelection; }
  void NavigatePcFolder(const std::string& folder, bool) override { Touch();
    navigations.push_back(folder);
    pcFolder = folder;
  }
  bool FocusPcFileList() override { Touch(); return pcListEnabled; }
  void SetBusy(bool) override { Touch();}

  bool EditProperties(app::FileProperties& values) override { Touch();
    shownProperties = values;
    if (propertiesOk) values.locked = lockInDialog;
    return propertiesOk;
  }
  bool AskNewFolderName(std::string& name) override { Touch();
    name = newFolderName;
    return newFolderOk;
  }
  // The notice after a firmware update: recorded, and left at once.
  std::vector<std::string> notices;
  app::DisconnectNoticeEnd ShowDisconnectNotice(const std::string&, const std::string& text) override { Touch();
    notices.push_back(text);
    return app::DisconnectNoticeEnd::Escape;
  }
  void CloseDisconnectNotice() override { Touch();}

  // The preview pane: its text, every text shown, the selection start it
  // reports and the caret positions it was given.
  std::string previewText;
  std::vector<std::string> previewTexts;
  int previewSelectionStart = 0;
  std::vector<int> previewCarets;
  void ShowPreviewText(const std::string& text) override { Touch();
    previewText = text;
    previewTexts.push_back(text);
  }
  int PreviewSelectionStart() const override { Touch(); return previewSelectionStart; }
  void SetPreviewCaret(int position) override { Touch(); previewCarets.push_back(position); }

  // Calls that came from another thread than the one that made the view: a
  // job's worker must reach the window only through the window's thread.
  mutable std::atomic<int> callsOffWindowThread{0};

  // The texts of the lines shown.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& i : items) lines.push_back(i.text);
    return lines;
  }

 private:
  void Touch() const {
    if (std::this_thread::get_id() != windowThread_) ++callsOffWindowThread;
  }
  std::thread::id windowThread_ = std::this_thread::get_id();
};

}  // namespace testing_support
