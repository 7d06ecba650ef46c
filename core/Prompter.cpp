/*
 * Holds the rules for default answers and box ownership, and the scripted prompter that falls back
 * on the first of them.
 */
#include "core/Prompter.h"

#include "core/ScriptedPrompter.h"

namespace core {

PromptResult DefaultAnswer(const PromptOptions& options) {
  // Rows follow the order of PromptButtons and columns the default button, so a new button set
  // needs its row at the same place. Shorter sets repeat their last button: YesNo with button 2
  // gives No.
  static const PromptResult order[][3] = {
      {PromptResult::Ok, PromptResult::Ok, PromptResult::Ok},
      {PromptResult::Ok, PromptResult::Cancel, PromptResult::Cancel},
      {PromptResult::Yes, PromptResult::No, PromptResult::No},
      {PromptResult::Yes, PromptResult::No, PromptResult::Cancel},
      {PromptResult::Retry, PromptResult::Cancel, PromptResult::Cancel},
      {PromptResult::Abort, PromptResult::Retry, PromptResult::Ignore},
  };
  int b = options.defaultButton < 0 || options.defaultButton > 2 ? 0 : options.defaultButton;
  return order[static_cast<int>(options.buttons)][b];
}

MessageOwner ResolveMessageOwner(long normalOwner, long foregroundPopup, bool foreground) {
  if (!foreground) return {normalOwner, 0};
  MessageOwner m;
  m.owner = foregroundPopup;
  // The normal owner is disabled only when it exists and does not own the box already.
  if (normalOwner != 0 && normalOwner != foregroundPopup) m.disableDuringBox = normalOwner;
  return m;
}

PromptResult ScriptedPrompter::Show(const std::string& text, const PromptOptions& options) {
  // Recorded before an answer is chosen, so boxes given a default answer are listed too.
  shown_.push_back({text, options});
  if (answers_.empty()) return DefaultAnswer(options);
  PromptResult r = answers_.front();
  answers_.pop_front();
  return r;
}

std::vector<std::string> ScriptedPrompter::Texts() const {
  std::vector<std::string> texts;
  for (const Shown& s : shown_) texts.push_back(s.text);
  return texts;
}

}  // namespace core
