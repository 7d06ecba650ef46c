#pragma once
// A Prompter that records every message and answers from a script; used by
// the tests and by end-to-end runs without a person at the keyboard.
#include <deque>
#include <string>
#include <vector>

#include "core/Prompter.h"

namespace core {

class ScriptedPrompter : public Prompter {
 public:
  struct Shown {
    std::string text;
    PromptOptions options;
  };

  // Answers given in order; when they run out, each box gets its default answer.
  void Answer(PromptResult r) { answers_.push_back(r); }
  PromptResult Show(const std::string& text, const PromptOptions& options) override;
  void Beep() override { ++beeps_; }

  const std::vector<Shown>& Messages() const { return shown_; }
  std::vector<std::string> Texts() const;
  int Beeps() const { return beeps_; }
  void Clear() { shown_.clear(); beeps_ = 0; }

 private:
  std::deque<PromptResult> answers_;
  std::vector<Shown> shown_;
  int beeps_ = 0;
};

}  // namespace core
