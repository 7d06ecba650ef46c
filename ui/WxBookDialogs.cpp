/*
 * Runs the two range dialogs of a book send, or answers for them when an automation prompter is
 * present. Only yes or no is returned; the choice itself stays in the range object passed in.
 * While a dialog is open a member points to it, so that device and medium events arriving during
 * its Run can reach it.
 */
#include "ui/WxBookDialogs.h"

#include <cstdio>

#include "ui/AudioRangeDlg.h"
#include "app/AutomationPrompter.h"
#include "ui/BookRangeDlg.h"
#include "ui/Focus.h"

namespace ui {

bool WxBookDialogs::ChooseBookRange(books::BookRange& range) {
  if (automation_) return ChooseBookRangeUnattended(range);
  FocusReturn back(owner_);
  CBookRangeDlg dlg(owner_, range);
  bookDialog_ = &dlg;
  const int answer = dlg.Run();
  bookDialog_ = nullptr;
  back.Restore();
  return answer == wxID_OK;
}

// The answer "range=F-T" takes From point F through point T (counted from 1
// in the order of the From list); "cancel" cancels; any other answer takes
// what the dialog selects when it opens, as OK would.
bool WxBookDialogs::ChooseBookRangeUnattended(books::BookRange& range) {
  // A failed space check returns before an answer is taken, so that answer is left for the next
  // dialog.
  if (!range.CheckSpace()) return false;
  std::string from;
  for (const std::string& label : range.FromLabels()) from += label + "|";
  automation_->Log("book range dialog", from);
  const std::string word = automation_->NextDialogAnswer();
  if (word == "cancel") return false;
  int fromEntry = range.InitialFrom();
  int throughEntry = range.ThroughFor(fromEntry).selected;
  int first = 0, last = 0;
  if (std::sscanf(word.c_str(), "range=%d-%d", &first, &last) == 2) {
    fromEntry = first - 1;
    // Through entries are counted from the From point itself: range=3-5 gives From entry 2 and
    // Through entry 2, the third line of a list that starts at point 3.
    throughEntry = last - first;
  }
  automation_->Log("book range status", range.StatusText(fromEntry, throughEntry));
  return range.Accept(fromEntry, throughEntry);
}

bool WxBookDialogs::ChooseAudioRange(books::AudioRange& range) {
  if (automation_) {
    std::string starts;
    for (const auto& entry : range.Starts()) starts += entry.text + "|";
    automation_->Log("audio range dialog", range.FileLine() + "|" + starts);
    if (automation_->NextDialogAnswer() == "cancel") return false;
    const int start = range.InitialStart();
    // Takes the last length offered for the initial start: with 5 lengths, entry 4.
    const int length = static_cast<int>(range.LengthsFor(start).size()) - 1;
    return range.Accept(start, length);
  }
  FocusReturn back(owner_);
  CAudioRangeDlg dlg(owner_, range);
  audioDialog_ = &dlg;
  const bool ok = dlg.Run();
  // Cleared while dlg still exists, so that DeviceGone does not follow a pointer to a destroyed
  // dialog.
  audioDialog_ = nullptr;
  back.Restore();
  return ok;
}

void WxBookDialogs::DeviceGone() {
  if (bookDialog_) bookDialog_->DeviceGone();
  if (audioDialog_) audioDialog_->DeviceGone();
}

void WxBookDialogs::MediumLeft(const std::string& root) {
  if (bookDialog_) bookDialog_->MediumLeft(root);
}

}  // namespace ui
