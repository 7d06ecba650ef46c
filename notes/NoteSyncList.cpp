/*
 * Keeps the list of note pairs in memory and converts it to and from the text lines of the store.
 * The entries lie in a vector whose order is the order of saving, and a hash index maps each pair
 * to its position; every change that moves entries must rebuild that index. Load passes each value
 * through ParseEntry, so a bad line costs only its own pair. Load does not set the identifier
 * under which Save writes: SetSyncId does that.
 */
#include "notes/NoteSyncList.h"

#include <charconv>

#include "platform/ProfileFile.h"
#include "platform/TextPath.h"

namespace notes {
namespace {

std::optional<long long> ParseNumber(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character that does not fit, so "12x" is refused by comparing
  // the end pointer.
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// Times are 32-bit on the device and in the store; they are written as signed
// decimal and read back either way.
std::optional<uint32_t> ParseTime(const std::string& text) {
  auto n = ParseNumber(text);
  // Both notations of one time are accepted: 3000000000 is written as -1294967296, and the cast
  // turns either into the same 32 bits. Zero is refused.
  if (!n || *n < INT32_MIN || *n > UINT32_MAX || *n == 0) return std::nullopt;
  return static_cast<uint32_t>(*n);
}

}  // namespace

bool IsSafeDeviceName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (unsigned char c : name) {
    if (c < 32 || c == 127 || c == '/' || c == '\\' || c == ':' || c == '|') return false;
  }
  return true;
}

// Each level must pass the test for a name. An empty level fails it, so a leading, trailing or
// doubled "\" is refused; a wholly empty text means the NOTES folder itself.
bool IsSafeSubfolder(const std::string& subfolder) {
  if (subfolder.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t end = subfolder.find('\\', start);
    std::string part = subfolder.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!IsSafeDeviceName(part)) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

std::string FormatEntry(const NoteSyncEntry& e) {
  return e.name + "|" + e.pcFolder + "|" + e.subfolder + "|" + std::to_string(static_cast<int32_t>(e.storedTime)) +
         "|" + std::to_string(static_cast<int32_t>(e.syncTime)) + "|" + (e.synchronised ? "1" : "0");
}

std::optional<NoteSyncEntry> ParseEntry(const std::string& value) {
  std::vector<std::string> tokens;
  std::string text = platform::TrimBlanks(value);
  size_t start = 0;
  while (true) {
    size_t bar = text.find('|', start);
    tokens.push_back(platform::TrimBlanks(std::string_view(text).substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  // At least six fields also keep the n - 4 below from running under zero and give the folder loop
  // one piece or more.
  if (tokens.size() < 6) return std::nullopt;
  // Device names never hold "|" (the card refuses it), a PC folder may: the
  // fields are taken from both ends and whatever lies between is the folder.
  const size_t n = tokens.size();
  NoteSyncEntry e;
  e.name = tokens[0];
  // In "n.txt|/a|b|sub|5|6|1" there are seven tokens, so pieces 1 and 2 are joined to "/a|b" and
  // token 3 is the subfolder.
  for (size_t i = 1; i + 4 < n; ++i) e.pcFolder += (i > 1 ? "|" : "") + tokens[i];
  e.subfolder = tokens[n - 4];
  auto stored = ParseTime(tokens[n - 3]);
  auto synced = ParseTime(tokens[n - 2]);
  auto flag = ParseNumber(tokens[n - 1]);
  if (e.name.empty() || e.pcFolder.empty() || !stored || !synced || !flag || (*flag != 0 && *flag != 1)) {
    return std::nullopt;
  }
  // A store edited by hand or damaged must not lead a copy out of the NOTES
  // folder, nor out of the PC folder.
  if (!IsSafeDeviceName(e.name) || !IsSafeSubfolder(e.subfolder) || e.pcFolder[0] != '/') return std::nullopt;
  e.storedTime = *stored;
  e.syncTime = *synced;
  e.synchronised = *flag == 1;
  return e;
}

// A name accepted by ParseEntry holds no "\", so the last one in the key always parts subfolder
// from name and two different pairs cannot share a key.
std::string NoteSyncList::PairKey(const std::string& name, const std::string& subfolder) {
  return platform::ToLowerAscii(subfolder) + "\\" + platform::ToLowerAscii(name);
}

void NoteSyncList::Reindex() {
  index_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) index_[PairKey(entries_[i].name, entries_[i].subfolder)] = i;
}

void NoteSyncList::Load(const platform::ProfileFile& store, const std::string& id) {
  Clear();
  for (const std::string& value : store.ReadNumbered(id, INT32_MAX)) {
    if (auto entry = ParseEntry(value)) AddOrReplace(*entry);
  }
}

bool NoteSyncList::Save(platform::ProfileFile& store) {
  if (syncId_.empty()) return true;
  std::vector<std::string> values;
  values.reserve(entries_.size());
  for (const NoteSyncEntry& e : entries_) values.push_back(FormatEntry(e));
  // An empty list removes the section, so that pairs saved earlier do not come back at the next
  // Load.
  bool ok = values.empty() ? store.DeleteSection(syncId_) : store.WriteNumbered(syncId_, values);
  if (ok) Clear();
  return ok;
}

size_t NoteSyncList::AddOrReplace(const NoteSyncEntry& entry) {
  std::string key = PairKey(entry.name, entry.subfolder);
  if (auto it = index_.find(key); it != index_.end()) {
    // The whole entry is overwritten, including its action and the times of the last comparison.
    // The key is the same, so the index needs no change.
    entries_[it->second] = entry;
    return it->second;
  }
  entries_.push_back(entry);
  index_[key] = entries_.size() - 1;
  return entries_.size() - 1;
}

int NoteSyncList::Find(const std::string& name, const std::string& subfolder) const {
  auto it = index_.find(PairKey(name, subfolder));
  return it == index_.end() ? -1 : static_cast<int>(it->second);
}

void NoteSyncList::RemoveAt(size_t index) {
  if (index >= entries_.size()) return;
  entries_.erase(entries_.begin() + static_cast<long>(index));
  // Every entry behind the removed one has moved down by one.
  Reindex();
}

// The indices mean positions before the removal. They are marked first, then the kept entries
// close up in one pass and in their order: dropping 1 from A B C D moves C to 1 and D to 2, and
// the list is cut to three.
void NoteSyncList::RemoveIndices(std::vector<size_t> indices) {
  if (indices.empty()) return;
  std::vector<bool> drop(entries_.size(), false);
  for (size_t i : indices)
    if (i < drop.size()) drop[i] = true;
  size_t out = 0;
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (!drop[i]) {
      if (out != i) entries_[out] = std::move(entries_[i]);
      ++out;
    }
  }
  entries_.resize(out);
  Reindex();
}

void NoteSyncList::SetSynchronised(size_t index, bool on) {
  if (index < entries_.size()) entries_[index].synchronised = on;
}

// The index must be below Size(); it is not checked here, nor in MarkCopied.
void NoteSyncList::SetTimes(size_t index, uint32_t pcTime, uint32_t deviceTime) {
  entries_[index].pcTime = pcTime;
  entries_[index].deviceTime = deviceTime;
}

// The stored time is what DecideAction measures both sides against: after this call, a side within
// 2 seconds of `copiedTime` counts as unchanged.
void NoteSyncList::MarkCopied(size_t index, uint32_t copiedTime, uint32_t now) {
  entries_[index].storedTime = copiedTime;
  entries_[index].syncTime = now;
}

}  // namespace notes
