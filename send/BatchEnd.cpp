/*
 * Decides what becomes of a batch's source files after sending, and words the message about copies
 * that were not confirmed. Sources are collected in pairs with the path actually sent, then
 * settled in one pass against the confirmation.
 */
#include "send/BatchEnd.h"

#include <algorithm>

namespace send {
namespace {

constexpr size_t kNamesShown = 10;

// Without a slash, npos + 1 wraps to 0 and the whole path is the name.
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

bool ShouldVerifyCopies(bool deletingSources, long verifyCopiesSetting, bool verifyRequested) {
  return deletingSources || verifyCopiesSetting != 0 || verifyRequested;
}

void SourcesToDelete::Add(const std::string& source, const std::string& sentPath) {
  entries_.emplace_back(source, sentPath);
}

std::vector<std::string> SourcesToDelete::DeleteConfirmed(const BatchConfirmation& confirmation,
                                                          const std::function<void(const std::string&)>& remove) {
  std::vector<std::string> kept;
  for (const auto& [source, sent] : entries_) {
    // The list holds sent paths, so the search uses `sent`, not `source`. A confirmed batch skips
    // the list altogether.
    const bool unconfirmed =
        !confirmation.confirmed &&
        (!confirmation.listComplete || std::find(confirmation.unconfirmed.begin(), confirmation.unconfirmed.end(),
                                                 sent) != confirmation.unconfirmed.end());
    if (unconfirmed) kept.push_back(source);
    else remove(source);
  }
  // Kept sources are dropped here too; the returned list is the only record of them.
  entries_.clear();
  return kept;
}

std::string UnconfirmedMessage(const BatchConfirmation& confirmation, bool sourcesKept) {
  std::string text = "The Quillet did not confirm that these files are stored on it:";
  const auto& files = confirmation.unconfirmed;
  for (size_t i = 0; i < files.size() && i < kNamesShown; ++i) text += "\n" + NameOf(files[i]);
  // Twelve files show ten names and "and 2 more".
  if (files.size() > kNamesShown) text += "\nand " + std::to_string(files.size() - kNamesShown) + " more";
  if (!confirmation.listComplete) text += "\nand others";
  if (files.empty() && confirmation.listComplete) text += "\nthe files of this send";
  text += sourcesKept ? "\nThey were kept on the PC. Send them again." : "\nSend them again.";
  return text;
}

}  // namespace send
