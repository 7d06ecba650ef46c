#include "AttributeStore.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "card/CardInfo.h"

namespace dvlink {
namespace {

constexpr const char* kHeader = "QUILLET ATTRIBUTES 1";

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (true) {
    size_t tab = line.find('\t', pos);
    parts.push_back(line.substr(pos, tab == std::string::npos ? std::string::npos : tab - pos));
    if (tab == std::string::npos) break;
    pos = tab + 1;
  }
  return parts;
}

uint32_t ToU32(const std::string& text) { return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10)); }

std::string SetLine(const std::string& key, const StoredAttributes& a) {
  std::string ext;
  for (size_t i = 0; i < a.extended.size(); ++i) ext += (i ? "," : "") + std::to_string(a.extended[i]);
  return "S\t" + AttributeStore::Escape(key) + "\t" + std::to_string(a.flags) + "\t" + std::to_string(a.created) +
         "\t" + ext + "\t" + AttributeStore::Escape(a.title) + "\n";
}

bool WriteAll(int fd, const std::string& text, bool flush) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return !flush || fdatasync(fd) == 0;
}

}  // namespace

bool StoredAttributes::IsDefault() const {
  if (flags != 0 || created != 0 || !title.empty()) return false;
  for (uint32_t v : extended)
    if (v != 0) return false;
  return true;
}

std::string AttributeStore::Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string AttributeStore::Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char n = text[++i];
    out += n == 't' ? '\t' : n == 'n' ? '\n' : n == 'r' ? '\r' : n;
  }
  return out;
}

void AttributeStore::Open(const std::string& root) {
  if (root == root_) return;
  CloseLog();
  root_ = root;
  path_ = MetaFolder(root) + "/attributes";
  entries_.clear();
  lines_ = 0;
  knownSize_ = -1;
  knownInode_ = 0;
}

void AttributeStore::Apply(const std::string& line) {
  std::vector<std::string> f = SplitTabs(line);
  if (f[0] == "S" && f.size() == 6) {
    StoredAttributes a;
    a.flags = ToU32(f[2]);
    a.created = ToU32(f[3]);
    size_t i = 0, pos = 0;
    while (i < a.extended.size() && pos <= f[4].size() && !f[4].empty()) {
      size_t comma = f[4].find(',', pos);
      a.extended[i++] = ToU32(f[4].substr(pos, comma == std::string::npos ? std::string::npos : comma - pos));
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
    a.title = Unescape(f[5]);
    entries_[Unescape(f[1])] = a;
  } else if (f[0] == "D" && f.size() == 2) {
    entries_.erase(Unescape(f[1]));
  } else if (f[0] == "M" && f.size() == 3) {
    const std::string from = Unescape(f[1]), to = Unescape(f[2]);
    std::map<std::string, StoredAttributes> moved;
    for (auto it = entries_.begin(); it != entries_.end();) {
      const std::string& k = it->first;
      if (k == from || k.rfind(from + "\\", 0) == 0) {
        moved[to + k.substr(from.size())] = it->second;
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [k, v] : moved) entries_[k] = v;
  }
}

void AttributeStore::Refresh() {
  struct stat st {};
  if (stat(path_.c_str(), &st) != 0) {
    entries_.clear();
    lines_ = 0;
    knownSize_ = 0;
    knownInode_ = 0;
    return;
  }
  if (st.st_size == knownSize_ && st.st_ino == knownInode_) return;
  entries_.clear();
  lines_ = 0;
  std::ifstream in(path_, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) break;  // a torn last line
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    if (first) {
      first = false;
      if (line == kHeader) continue;
    }
    Apply(line);
    ++lines_;
  }
  knownSize_ = st.st_size;
  knownInode_ = st.st_ino;
}

namespace {

// The size of the log up to and with its last newline: what is after it is a
// line torn by a removal. -1 when the log cannot be read.
off_t LastLineEnd(int fd, off_t size) {
  char piece[4096];
  off_t end = size;
  while (end > 0) {
    off_t start = end > static_cast<off_t>(sizeof piece) ? end - static_cast<off_t>(sizeof piece) : 0;
    ssize_t n = pread(fd, piece, static_cast<size_t>(end - start), start);
    if (n != end - start) return -1;
    for (ssize_t i = n; i > 0; --i)
      if (piece[i - 1] == '\n') return start + i;
    end = start;
  }
  return 0;
}

}  // namespace

void AttributeStore::CloseLog() {
  if (logFd_ >= 0) close(logFd_);
  logFd_ = -1;
  logInode_ = 0;
  logSize_ = -1;
}

bool AttributeStore::Append(const std::string& line, bool flush) {
  // Every caller refreshed first, so the known size and inode are the log's
  // own now. When they are still those of the store's last write, nobody
  // else wrote the log since and its last line is whole: the line is added
  // at once. Otherwise the log is opened afresh and a torn line cut off.
  const bool keptOpen = logFd_ >= 0 && logInode_ == knownInode_ && logSize_ == knownSize_;
  bool fresh = false;
  if (!keptOpen) {
    CloseLog();
    // Read and write: the last byte is read to find a torn line.
    int fd = open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      close(fd);
      return false;
    }
    // A line torn by an earlier removal is cut off, never completed: completed,
    // it would be read as a cut title or a removal aimed at the wrong name.
    off_t end = st.st_size == 0 ? 0 : LastLineEnd(fd, st.st_size);
    if (end < 0 || (end != st.st_size && ftruncate(fd, end) != 0)) {
      close(fd);
      return false;
    }
    fresh = end == 0;
    logFd_ = fd;
    logInode_ = st.st_ino;
    logSize_ = end;
  }
  std::string text = (fresh ? std::string(kHeader) + "\n" : std::string()) + line;
  if (!WriteAll(logFd_, text, flush)) {
    // What reached the log is not known: it is read again before the next change.
    CloseLog();
    knownSize_ = -1;
    return false;
  }
  logSize_ += static_cast<off_t>(text.size());
  knownSize_ = logSize_;
  knownInode_ = logInode_;
  // Only a batch keeps the log open: an open file on a volume would keep
  // the user from ejecting it.
  if (flush) CloseLog();
  ++lines_;
  if (lines_ > 4 * entries_.size() + 256) Compact();
  return true;
}

bool AttributeStore::Compact() {
  std::string text = std::string(kHeader) + "\n";
  for (const auto& [k, v] : entries_) text += SetLine(k, v);
  const std::string temp = path_ + ".new";
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) return false;
  bool ok = WriteAll(fd, text, true);
  close(fd);
  if (!ok || rename(temp.c_str(), path_.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  CloseLog();  // it holds the log that was replaced
  struct stat st {};
  if (stat(path_.c_str(), &st) == 0) {
    knownSize_ = st.st_size;
    knownInode_ = st.st_ino;
  }
  lines_ = entries_.size();
  return true;
}

StoredAttributes AttributeStore::Get(const std::string& key) {
  Refresh();
  auto it = entries_.find(key);
  return it == entries_.end() ? StoredAttributes{} : it->second;
}

bool AttributeStore::Put(const std::string& key, const StoredAttributes& attributes, bool flush) {
  Refresh();
  if (attributes.IsDefault()) return Remove(key);
  entries_[key] = attributes;
  return Append(SetLine(key, attributes), flush);
}

bool AttributeStore::Repair() {
  Refresh();
  bool changed = false;
  for (auto it = entries_.begin(); it != entries_.end();) {
    std::string native = root_ + "/" + it->first;
    for (size_t i = root_.size() + 1; i < native.size(); ++i)
      if (native[i] == '\\') native[i] = '/';
    struct stat st {};
    if (lstat(native.c_str(), &st) != 0 && errno == ENOENT) {
      it = entries_.erase(it);
      changed = true;
    } else {
      ++it;
    }
  }
  return changed && Compact();
}

bool AttributeStore::Remove(const std::string& key) {
  Refresh();
  if (entries_.erase(key) == 0) return true;
  return Append("D\t" + Escape(key) + "\n");
}

bool AttributeStore::Move(const std::string& from, const std::string& to) {
  Refresh();
  const std::string line = "M\t" + Escape(from) + "\t" + Escape(to);
  Apply(line);
  return Append(line + "\n");
}

}  // namespace dvlink
