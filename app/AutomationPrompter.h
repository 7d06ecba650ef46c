#pragma once
// The automation seam for end-to-end tests. With QL_PROMPT_LOG set to a file,
// no message box is shown: each message (and each status-line text and beep)
// is appended to that file as one line, and the boxes are answered from
// QL_PROMPT_ANSWERS, a comma-separated list used in order:
//   ok, cancel, yes, no, retry, abort, ignore, default
// An answer may be prefixed with "hold=MS:" to keep the box "open" that many
// milliseconds (the program's windows are disabled meanwhile, as with a real
// box). When the list runs out, each box gets its default answer. A dialog
// of the program takes the next word of the same list as its button
// (the queue dialog: sendnow, sendaudio, browse, delete, close; the note
// synchronisation's confirmation: ok, cancel; its conflict question: device,
// pc, stop, skip, cancel; its folder chooser: cancel or a folder path; the
// notice after a firmware update: enter or ok to show it again, else it is left;
// a talking book's range dialog: cancel, or range=F-T for From point F through
// point T counted from 1, else what it selects when it opens; a protected
// audio book's range dialog: cancel, else what it selects when it opens).
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "core/Prompter.h"
#include "notes/SyncDialogs.h"

namespace app {

class AutomationPrompter : public core::Prompter {
 public:
  // Nothing when the seam is not switched on.
  static std::unique_ptr<AutomationPrompter> FromEnvironment();

  AutomationPrompter(std::string logPath, const std::string& answers);
  // What keeps a box "open" for an answer with "hold=MS:": the windows set
  // it; a run without them answers at once.
  void SetHold(std::function<void(int ms)> hold) { hold_ = std::move(hold); }
  core::PromptResult Show(const std::string& text, const core::PromptOptions& options) override;
  void Beep() override;
  void Log(const std::string& kind, const std::string& text);
  // The next word of the list for a dialog; empty when the list ran out.
  std::string NextDialogAnswer();

 private:
  struct Answer {
    int holdMs = 0;
    core::PromptResult result = core::PromptResult::None;  // None: the default button
    std::string word;
  };
  std::string logPath_;
  std::deque<Answer> answers_;
  std::function<void(int ms)> hold_;
};

// The note dialogs in unattended runs: what they would show goes to the log,
// the choice comes from the answers (the dialog's default when they ran out).
class AutomationNoteDialogs : public notes::NoteDialogs {
 public:
  explicit AutomationNoteDialogs(AutomationPrompter& automation) : automation_(automation) {}
  bool ConfirmSynchronization(const std::vector<notes::ConfirmLine>& lines, std::vector<size_t>& chosen) override;
  notes::ConflictChoice AskConflict(const notes::ConflictQuestion& question) override;
  bool ChoosePcFolder(const std::string& prompt, std::string& folder) override;

 private:
  AutomationPrompter& automation_;
};

}  // namespace app
