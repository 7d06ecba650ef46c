#pragma once
// The end of a send batch: what is said and what happens to the sources once
// the device library has confirmed (or not) that the batch is on the card.
// A source is deleted only when its own copy is confirmed; when the library
// could not name every unconfirmed file, every source stays.
#include <functional>
#include <string>
#include <vector>

namespace send {

// The status line once the batch is on the card.
inline constexpr char kSafeToUnplug[] = "Safe to unplug the Quillet.";
// The end-of-batch sound when the batch is confirmed: the batch-end chord
// resolving.
inline constexpr char kSafeSound[] = "Safe.wav";

// Whether the copies are read back before the batch counts as confirmed:
// always when sources are deleted, else when the setting or the run asks.
bool ShouldVerifyCopies(bool deletingSources, long verifyCopiesSetting, bool verifyRequested);

// What the library said about the batch.
struct BatchConfirmation {
  bool confirmed = false;                // every file is on the card
  std::vector<std::string> unconfirmed;  // the paths given to the library that are not
  bool listComplete = true;              // `unconfirmed` names every one of them
};

// Sources waiting for their copies to be confirmed (the "del" switch; the
// pending queue's sent copies).
class SourcesToDelete {
 public:
  // `sentPath` is the file given to the library for `source` (they differ
  // when a work file was sent in its place).
  void Add(const std::string& source, const std::string& sentPath);
  bool Empty() const { return entries_.empty(); }
  // Deletes every source whose copy is confirmed with `remove`; returns the
  // sources kept.
  std::vector<std::string> DeleteConfirmed(const BatchConfirmation& confirmation,
                                           const std::function<void(const std::string&)>& remove);

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The message that names the files the Quillet did not confirm.
std::string UnconfirmedMessage(const BatchConfirmation& confirmation, bool sourcesKept);

}  // namespace send
