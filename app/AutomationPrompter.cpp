/*
 * Answers message boxes and note dialogs from a scripted list and logs what they would have shown.
 * The constructor splits the list into one queue, and Show and NextDialogAnswer both take from its
 * front, so the words must stand in the order in which boxes and dialogs come up.
 * AutomationNoteDialogs holds no answers itself: it logs and draws through the prompter it refers
 * to, which must outlive it.
 */
#include "app/AutomationPrompter.h"

#include <cstdlib>
#include <fstream>

namespace app {
namespace {

core::PromptResult ParseResult(const std::string& word) {

  if (word == "ok") return core::PromptResult::Ok;
  if (word == "cancel") return core::PromptResult::Cancel;
  if (word == "yes") return core::PromptResult::Yes;
  if (word == "no") return core::PromptResult::No;
  if (word == "retry") return core::PromptResult::Retry;
  if (word == "abort") return core::PromptResult::Abort;
  if (word == "ignore") return core::PromptResult::Ignore;
  // "default", an empty word and dialog words such as "pc" or a folder path all end here; Show
  // then takes the box's default.
  return core::PromptResult::None;
}

const char* ResultName(core::PromptResult r) {
  // The table is indexed by the enum's numeric value, so its order must match core::PromptResult.
  static const char* names[] = {"none", "ok", "cancel", "yes", "no", "retry", "abort", "ignore"};
  return names[static_cast<int>(r)];
}

std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

}  // namespace

std::unique_ptr<AutomationPrompter> AutomationPrompter::FromEnvironment() {
  const char* log = std::getenv("QL_PROMPT_LOG");
  if (!log || !*log) return nullptr;
  const char* answers = std::getenv("QL_PROMPT_ANSWERS");
  return std::make_unique<AutomationPrompter>(log, answers ? answers : "");
}

// In "ok,,no" the middle answer is an empty word and still uses up one box, while a trailing comma
// adds no answer.
AutomationPrompter::AutomationPrompter(std::string logPath, const std::string& answers)
    : logPath_(std::move(logPath)) {
  size_t start = 0;
  while (start < answers.size()) {
    size_t end = answers.find(',', start);
    if (end == std::string::npos) end = answers.size();
    std::string word = answers.substr(start, end - start);
    Answer a;
    if (word.rfind("hold=", 0) == 0) {
      // atoi stops at the colon, so "hold=500:yes" gives 500 and the word "yes"; without a colon
      // the box is held and then gets its default.
      a.holdMs = std::atoi(word.c_str() + 5);
      size_t colon = word.find(':');
      word = colon == std::string::npos ? "default" : word.substr(colon + 1);
    }
    a.result = ParseResult(word);
    a.word = word;
    answers_.push_back(a);
    start = end + 1;
  }
}

void AutomationPrompter::Log(const std::string& kind, const std::string& text) {
  std::ofstream(logPath_, std::ios::app) << kind << ": " << OneLine(text) << std::endl;
}

core::PromptResult AutomationPrompter::Show(const std::string& text, const core::PromptOptions& options) {
  Answer a;
  if (!answers_.empty()) {
    a = answers_.front();
    answers_.pop_front();
  }
  // The default is settled before anything is logged, so the answer line names the result that is
  // really returned.
  core::PromptResult result = a.result == core::PromptResult::None ? core::DefaultAnswer(options) : a.result;
  Log("message", options.caption + "|" + text);
  // The hold falls between the two log lines, so whoever follows the log sees the message while
  // the box still counts as open.
  if (a.holdMs > 0 && hold_) hold_(a.holdMs);
  Log("answer", ResultName(result));
  return result;
}

std::string AutomationPrompter::NextDialogAnswer() {
  if (answers_.empty()) return {};
  std::string word = answers_.front().word;
  answers_.pop_front();
  return word;
}

void AutomationPrompter::Beep() { Log("beep", ""); }

bool AutomationNoteDialogs::ConfirmSynchronization(const std::vector<notes::ConfirmLine>& lines,
                                                   std::vector<size_t>& chosen) {
  std::string shown;
  for (const notes::ConfirmLine& line : lines) shown += line.text + "|";
  automation_.Log("note synchronization", shown);
  // Only "cancel" refuses, and it leaves `chosen` untouched; any other word, or an exhausted list,
  // selects every line offered.
  if (automation_.NextDialogAnswer() == "cancel") return false;
  chosen.clear();
  for (const notes::ConfirmLine& line : lines) chosen.push_back(line.entry);
  return true;
}

notes::ConflictChoice AutomationNoteDialogs::AskConflict(const notes::ConflictQuestion& question) {
  automation_.Log("note conflict", question.nameLine);
  const std::string word = automation_.NextDialogAnswer();
  if (word == "pc") return notes::ConflictChoice::UsePc;
  if (word == "stop") return notes::ConflictChoice::StopSynchronizing;
  if (word == "skip") return notes::ConflictChoice::Skip;
  if (word == "cancel") return notes::ConflictChoice::Cancel;
  return notes::ConflictChoice::UseDevice;  // preset in the dialog
}

bool AutomationNoteDialogs::ChoosePcFolder(const std::string& prompt, std::string& folder) {
  automation_.Log("folder chooser", prompt + "|" + folder);
  const std::string word = automation_.NextDialogAnswer();
  if (word == "cancel") return false;
  // `folder` comes in as the preset and changes only for an absolute path; any other word accepts
  // the preset.
  if (!word.empty() && word[0] == '/') folder = word;
  return true;
}

}  // namespace app
