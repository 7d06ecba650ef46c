#pragma once
// Per-file attributes kept on the card in ".quillet/attributes": title, flags,
// creation time and the extended fields. The file is a log of text lines
// (the last line about a file wins), appended for every change, so a change
// costs one short write however many files the card holds. A change on its
// own (a lock, a rename) is flushed at once; the changes of a send are
// flushed with the rest of its batch (see BatchConfirmation.h). It is
// rewritten compactly when it has grown to several times what it holds. A
// torn last line (a card pulled during a write) is ignored when read.
//
// Keys are the stored names below the root joined with "\".
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>

namespace dvlink {

struct StoredAttributes {
  uint32_t flags = 0;    // DV_FLAG_LOCKED, DV_FLAG_NOTE
  uint32_t created = 0;  // 0: not known; the file's own time is given then
  std::string title;
  std::array<uint32_t, 11> extended{};  // the extended record from offset 24 to 67

  bool IsDefault() const;
};

class AttributeStore {
 public:
  AttributeStore() = default;
  AttributeStore(const AttributeStore&) = delete;
  AttributeStore& operator=(const AttributeStore&) = delete;
  ~AttributeStore() { CloseLog(); }

  // Works on the card at `root`; forgets what it held for another card.
  void Open(const std::string& root);
  // The changes of a send (Put without flush) keep the log open, so a batch
  // of thousands of files appends a line each without opening it each time;
  // the end of the batch or of the card's attachment closes it.
  void CloseLog();
  const std::string& Root() const { return root_; }

  // The attributes of a file or folder; defaults when none are stored.
  StoredAttributes Get(const std::string& key);
  // `flush` false leaves the line to the flush that ends the batch.
  bool Put(const std::string& key, const StoredAttributes& attributes, bool flush = true);
  bool Remove(const std::string& key);
  // Forgets the attributes of files and folders that are no longer on the
  // card (a card pulled before its batch was flushed); true when it changed.
  bool Repair();
  // Moves the attributes of `from` and of everything below it to `to`.
  bool Move(const std::string& from, const std::string& to);

  static std::string Escape(const std::string& text);
  static std::string Unescape(const std::string& text);

 private:
  void Refresh();
  bool Append(const std::string& line, bool flush = true);
  bool Compact();
  void Apply(const std::string& line);

  std::string root_;
  std::string path_;
  std::map<std::string, StoredAttributes> entries_;
  size_t lines_ = 0;
  off_t knownSize_ = -1;
  ino_t knownInode_ = 0;
  int logFd_ = -1;      // the open log, or -1
  ino_t logInode_ = 0;  // its inode
  off_t logSize_ = -1;  // its size after the store's last write
};

}  // namespace dvlink
