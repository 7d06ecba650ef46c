#include "platform/ConfigStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iconv.h>
#include <sys/stat.h>
#include <sstream>
#include <unistd.h>

#include "platform/Folders.h"
#include "platform/TextPath.h"

namespace platform {
namespace {

// A settings file holds a few kilobytes. One far larger is junk that must
// not fill the memory nor be written back.
constexpr size_t kMaxSettingsFile = 1 << 20;

// The bytes of a regular file; empty for anything else or on a read error.
// `tooLarge` is set, and nothing kept, when it holds more than `limit` bytes.
std::string ReadRegularFile(const std::string& path, size_t limit, bool& tooLarge) {
  tooLarge = false;
  std::string bytes;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return bytes;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char piece[8192];
    ssize_t n;
    while ((n = read(fd, piece, sizeof piece)) > 0) {
      bytes.append(piece, static_cast<size_t>(n));
      if (bytes.size() > limit) {
        tooLarge = true;
        break;
      }
    }
    if (n < 0 || tooLarge) std::string().swap(bytes);
  }
  close(fd);
  return bytes;
}

// The file as UTF-8 without a byte-order mark. A file saved as UTF-16 with its
// mark (as some editors do) is converted, so its settings are not lost.
std::string AsUtf8(std::string bytes) {
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
  const bool little = bytes.rfind("\xFF\xFE", 0) == 0, big = bytes.rfind("\xFE\xFF", 0) == 0;
  if (!little && !big) return bytes;
  iconv_t cd = iconv_open("UTF-8", little ? "UTF-16LE" : "UTF-16BE");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(bytes.size() * 2 + 4, '\0');
  char* in = bytes.data() + 2;
  size_t inLeft = bytes.size() - 2;
  char* to = out.data();
  size_t outLeft = out.size();
  // What cannot be converted (a lone surrogate, an odd last byte) ends the text.
  iconv(cd, &in, &inLeft, &to, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// The settings file, read once and written back whole on Flush through a
// temporary name. Its own small parser, so nothing here can open a box: a
// line that is neither "[Group]" nor "name=value" is kept but means nothing,
// and a file that cannot be read or written reads as empty or fails quietly.
class FileConfigStore : public ConfigStore {
 public:
  explicit FileConfigStore(std::string path) : path_(std::move(path)) { Load(); }
  ~FileConfigStore() override {
    if (dirty_) Flush();
  }

  std::optional<long> ReadNumber(const std::string& group, const std::string& name) const override {
    auto text = ReadText(group, name);
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(text->c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return std::nullopt;
    return value;
  }

  std::optional<std::string> ReadText(const std::string& group, const std::string& name) const override {
    const Line* line = Find(group, name);
    if (!line) return std::nullopt;
    return line->value;
  }

  bool WriteNumber(const std::string& group, const std::string& name, long value) override {
    return WriteText(group, name, std::to_string(value));
  }

  bool WriteText(const std::string& group, const std::string& name, const std::string& value) override {
    // A line end in a value would make lines of its own.
    if (group.empty() || name.empty() || value.find_first_of("\r\n") != std::string::npos) return false;
    if (Line* line = const_cast<Line*>(Find(group, name))) {
      // A line written again as it stands leaves the file alone: a run that
      // changed nothing neither rewrites nor flushes it.
      if (line->value == value && line->text == name + "=" + value) return true;
      dirty_ = true;
      line->value = value;
      line->text = name + "=" + value;
      return true;
    }
    dirty_ = true;
    Line fresh{name + "=" + value, group, name, value, false, true};
    size_t insertAt = lines_.size();
    bool haveGroup = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (!EqualsNoCase(lines_[i].group, group)) continue;
      if (lines_[i].isGroup || lines_[i].isValue) {
        haveGroup = true;
        insertAt = i + 1;
      }
    }
    if (!haveGroup) {
      lines_.push_back({"[" + group + "]", group, {}, {}, true, false});
      insertAt = lines_.size();
    }
    lines_.insert(lines_.begin() + static_cast<long>(insertAt), fresh);
    return true;
  }

  bool DeleteGroup(const std::string& group) override {
    size_t before = lines_.size();
    std::erase_if(lines_, [&](const Line& l) { return EqualsNoCase(l.group, group); });
    dirty_ = dirty_ || lines_.size() != before;
    return true;
  }

  bool Flush() override {
    if (!dirty_) return true;
    size_t slash = path_.find_last_of('/');
    if (slash != std::string::npos && slash > 0) MakeFolders(path_.substr(0, slash));
    std::string tmp = path_ + ".tmp" + std::to_string(getpid());
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      if (!out) return false;
      // A first line that begins like a byte-order mark would be read back
      // as one; a UTF-8 mark in front keeps it as it is.
      if (!lines_.empty()) {
        const std::string& first = lines_.front().text;
        if (first.rfind("\xEF\xBB\xBF", 0) == 0 || first.rfind("\xFF\xFE", 0) == 0 || first.rfind("\xFE\xFF", 0) == 0)
          out << "\xEF\xBB\xBF";
      }
      for (const Line& l : lines_) out << l.text << "\n";
      out.flush();
      if (!out) {
        std::remove(tmp.c_str());
        return false;
      }
    }
    if (int fd = open(tmp.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
      fsync(fd);
      close(fd);
    }
    if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
      std::remove(tmp.c_str());
      return false;
    }
    dirty_ = false;
    return true;
  }

 private:
  struct Line {
    std::string text;   // as written to the file
    std::string group;  // the group the line belongs to
    std::string name;
    std::string value;
    bool isGroup = false;
    bool isValue = false;
  };

  void Load() {
    bool tooLarge = false;
    std::string bytes = ReadRegularFile(path_, kMaxSettingsFile, tooLarge);
    if (tooLarge) {
      // Set aside where the user can still look at it; the defaults are
      // used, and the next write makes a fresh file.
      std::rename(path_.c_str(), (path_ + ".bad").c_str());
      return;
    }
    std::istringstream in(AsUtf8(std::move(bytes)));
    std::string raw, group;
    while (std::getline(in, raw)) {
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      Line line{raw, group, {}, {}, false, false};
      std::string t = TrimBlanks(raw);
      size_t close = t.find(']');
      size_t eq = t.find('=');
      if (t.size() >= 2 && t.front() == '[' && close != std::string::npos) {
        group = TrimBlanks(t.substr(1, close - 1));
        line.group = group;
        line.isGroup = true;
      } else if (!t.empty() && t.front() != ';' && t.front() != '#' && eq != std::string::npos && eq > 0) {
        line.name = TrimBlanks(t.substr(0, eq));
        line.value = TrimBlanks(t.substr(eq + 1));
        line.isValue = !group.empty() && !line.name.empty();
      }
      lines_.push_back(std::move(line));
    }
  }

  const Line* Find(const std::string& group, const std::string& name) const {
    for (const Line& l : lines_) {
      if (l.isValue && EqualsNoCase(l.group, group) && EqualsNoCase(l.name, name)) return &l;
    }
    return nullptr;
  }

  std::string path_;
  std::vector<Line> lines_;
  bool dirty_ = false;
};

}  // namespace

std::unique_ptr<ConfigStore> OpenFileConfigStore(const std::string& path) {
  return std::make_unique<FileConfigStore>(path);
}

std::string DefaultSettingsPath() {
  return JoinNative(ConfigHome(), "OVR/Quillet Transfer/settings.ini");
}

std::optional<long> MemoryConfigStore::ReadNumber(const std::string& group, const std::string& name) const {
  auto g = groups_.find(group);
  if (g == groups_.end()) return std::nullopt;
  auto v = g->second.find(name);
  if (v == g->second.end() || !v->second.isNumber) return std::nullopt;
  return v->second.number;
}

std::optional<std::string> MemoryConfigStore::ReadText(const std::string& group, const std::string& name) const {
  auto g = groups_.find(group);
  if (g == groups_.end()) return std::nullopt;
  auto v = g->second.find(name);
  if (v == g->second.end() || v->second.isNumber) return std::nullopt;
  return v->second.text;
}

bool MemoryConfigStore::WriteNumber(const std::string& group, const std::string& name, long value) {
  groups_[group][name] = Value{true, value, {}};
  return true;
}

bool MemoryConfigStore::WriteText(const std::string& group, const std::string& name, const std::string& value) {
  groups_[group][name] = Value{false, 0, value};
  return true;
}

bool MemoryConfigStore::DeleteGroup(const std::string& group) {
  groups_.erase(group);
  return true;
}

bool MemoryConfigStore::Has(const std::string& group, const std::string& name) const {
  auto g = groups_.find(group);
  return g != groups_.end() && g->second.count(name) != 0;
}

}  // namespace platform
