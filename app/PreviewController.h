#pragma once
// The preview pane: what a PC file holds, shown as text and played as sound
// before it is sent, and the playback speed of what plays. One preview plays
// at a time.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/WindowContext.h"
#include "core/LatestTask.h"
#include "send/PreviewPlayer.h"
#include "send/SendOptions.h"

namespace app {

class PreviewController {
 public:
  // What the preview needs of the rest of the window.
  struct Links {
    // The options a send of the file would use (its filters, its folders).
    std::function<void(send::SendOptions&, const std::string&)> buildSendOptions;
    // A talking book's title, through the reader program.
    std::function<void(const std::string&)> previewTalkingBook;
    // The user did something: the idle reminder starts counting again.
    std::function<void()> userActed;
    // The PC browser's extension for a name without one.
    const std::string& defaultExtension;
  };

  PreviewController(WindowContext& context, Links links);
  PreviewController(const PreviewController&) = delete;
  PreviewController& operator=(const PreviewController&) = delete;

  // A document is read in the background when the window has a worker
  // thread, so moving through a folder of large documents never holds the
  // window; its text fills the pane when read, unless another file was
  // previewed meanwhile.
  void PreviewFile(const std::string& pcPath);
  // Returns once a document being read for the pane is read and shown.
  void WaitForReading();
  void ClearPreview();
  void SetPreviewText(const std::string& text);             // the pane's text, unchanged
  bool PlayPreview(const std::string& file, bool temporary);  // plays as the preview's audio
  std::string CleanPreviewText(const std::string& text);     // the pane's text cleaning
  void StopPreview();
  // True when the recording plays; `text` gets the lines to show.
  bool PreviewAudio(const std::string& pcPath, std::string& text);
  // True when the audio book's sample plays; `text` gets the lines to show.
  bool PreviewWithPlugin(const std::string& pcPath, std::string& text);
  // F7: the file previewed last, again.
  void PreviewAgain();
  // F11, F12, Alt+F11, Alt+F12: moves in a playing preview.
  void SkipPreview(bool back, int32_t milliseconds);
  // The pane got or lost the focus: the caret is kept per visit.
  void OnPreviewFocused();
  void OnPreviewLeft();

  // The audio engine's playback rate from the settings, and the speed keys
  // F3, Shift+F3 and Ctrl+F3 (command ID_FASTER, ID_SLOWER or ID_NORMAL_SPEED).
  void ApplyPlaybackRate();
  void OnSpeedKey(int command);

  const std::string& LastPreviewed() const { return lastPreviewed_; }
  const std::string& PreviewText() const { return previewText_; }
  send::PreviewPlayer& Player() { return preview_; }
  const send::PreviewPlayer& Player() const { return preview_; }

 private:
  WindowContext& context_;
  Links links_;
  // The path as the caller gave it, the pane's text, the caret saved when
  // the pane lost the focus, and the player.
  std::string lastPreviewed_;
  std::string previewText_;
  int previewCaret_ = 0;
  send::PreviewPlayer preview_;
  // A document's reading: counted so that only the newest preview's text is
  // shown, and tied to this controller's life.
  void ReadDocument(const std::string& pcPath);
  uint64_t readings_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  core::LatestTask reader_;  // last: it ends before what its work uses
};

}  // namespace app
