/*
 * Reads and edits INI files line by line. Load turns the file into Line records that keep the raw
 * text beside the parsed section, key and value; the readers scan these records, while the writers
 * change the list and hand it to Store, which puts the raw texts back. Comments, blank lines and
 * the order of untouched lines therefore survive an edit, though every line end becomes CR LF.
 * Nothing is cached: each read or edit loads the file again.
 */
#include "platform/ProfileFile.h"

#include <unordered_map>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/TextPath.h"

namespace platform {
namespace {

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Accepts a number only when strtol used up the whole trimmed text, so "12x" fails; errno catches
// values too large for a long. On failure `out` keeps its old value.
bool ParseLong(const std::string& text, long& out) {
  std::string t = Trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(t.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

}  // namespace

std::vector<ProfileFile::Line> ProfileFile::Load() const {
  std::vector<Line> lines;
  std::ifstream in(path_, std::ios::binary);
  // A file that cannot be opened counts as empty: reads find nothing, and Write starts a new list.
  if (!in) return lines;
  std::string raw;
  std::string current;
  bool first = true;
  while (std::getline(in, raw)) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    if (first) {  // a UTF-8 byte-order mark is not part of the first line
      // With the mark left in place, a "[Section]" on the first line would not start with "[" and
      // its keys would belong to no section.
      if (raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
      first = false;
    }
    Line line;
    line.text = raw;
    std::string t = Trim(raw);
    if (t.size() >= 2 && t.front() == '[' && t.find(']') != std::string::npos) {
      // Text after the first "]" is ignored in parsing: "[A] x" names the section "A".
      current = Trim(t.substr(1, t.find(']') - 1));
      line.isSection = true;
      line.section = current;
    } else if (!t.empty() && t.front() != ';' && t.front() != '#' && t.find('=') != std::string::npos) {
      // The first "=" splits the line, so "a=b=c" gives the key "a" and the value "b=c".
      size_t eq = t.find('=');
      line.isKey = true;
      line.section = current;
      line.key = Trim(t.substr(0, eq));
      line.value = Trim(t.substr(eq + 1));
    } else {
      // Comments and blank lines carry the section they stand in, so deleting that section removes
      // them with it.
      line.section = current;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

bool ProfileFile::Store(const std::vector<Line>& lines) const {
  // The temporary file lies beside the target because rename can only replace a file within one
  // file system. The process id keeps two processes from writing the same temporary file.
  std::string tmp = path_ + ".tmp" + std::to_string(getpid());
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const Line& l : lines) out << l.text << "\r\n";
    out.flush();
    if (!out) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  // The data is flushed to disk before the rename; otherwise a power failure could leave the new
  // name on a file whose contents never arrived.
  int fd = open(tmp.c_str(), O_RDONLY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  if (std::rename(tmp.c_str(), path_.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

std::optional<std::string> ProfileFile::Read(const std::string& section, const std::string& key) const {
  for (const Line& l : Load()) {
    if (l.isKey && EqualsNoCase(l.section, section) && EqualsNoCase(l.key, key)) return l.value;
  }
  return std::nullopt;
}

std::string ProfileFile::ReadText(const std::string& section, const std::string& key,
                                  const std::string& fallback) const {
  return Read(section, key).value_or(fallback);
}

long ProfileFile::ReadInt(const std::string& section, const std::string& key, long fallback) const {
  long v = 0;
  auto text = Read(section, key);
  return text && ParseLong(*text, v) ? v : fallback;
}

bool ProfileFile::Write(const std::string& section, const std::string& key, const std::string& value) {
  // A line feed in the value would come back as a separate line at the next Load.
  if (section.empty() || key.empty() || value.find('\n') != std::string::npos) return false;
  std::vector<Line> lines = Load();
  Line fresh;
  fresh.isKey = true;
  fresh.section = section;
  fresh.key = key;
  fresh.value = value;
  fresh.text = key + "=" + value;
  int lastOfSection = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    if (!EqualsNoCase(l.section, section)) continue;
    if (l.isKey && EqualsNoCase(l.key, key)) {
      // Replaces the first match, the same one Read returns. The key takes the spelling of this
      // call.
      l = fresh;
      return Store(lines);
    }
    // Blank and comment lines don't count, so a new key goes ahead of those that trail the
    // section. With the header at 0, a key at 1 and a blank line at 2, the new key is inserted at
    // 2.
    if (l.isSection || l.isKey) lastOfSection = static_cast<int>(i);
  }
  if (lastOfSection < 0) {
    Line head;
    head.isSection = true;
    head.section = section;
    head.text = "[" + section + "]";
    lines.push_back(head);
    lines.push_back(fresh);
  } else {
    lines.insert(lines.begin() + lastOfSection + 1, fresh);
  }
  return Store(lines);
}

bool ProfileFile::DeleteKey(const std::string& section, const std::string& key) {
  std::vector<Line> lines = Load();
  size_t before = lines.size();
  std::erase_if(lines, [&](const Line& l) {
    return l.isKey && EqualsNoCase(l.section, section) && EqualsNoCase(l.key, key);
  });
  // When nothing matched, the call succeeds without rewriting the file.
  return lines.size() == before ? true : Store(lines);
}

bool ProfileFile::DeleteSection(const std::string& section) {
  std::vector<Line> lines = Load();
  size_t before = lines.size();
  // Header lines carry their own name as section, so they go too, as does every repeat of the
  // section.
  std::erase_if(lines, [&](const Line& l) { return EqualsNoCase(l.section, section); });
  return lines.size() == before ? true : Store(lines);
}

std::vector<std::string> ProfileFile::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  for (const Line& l : Load()) {
    if (l.isKey && EqualsNoCase(l.section, section)) keys.push_back(l.key);
  }
  return keys;
}

std::vector<std::string> ProfileFile::Sections() const {
  std::vector<std::string> names;
  for (const Line& l : Load()) {
    if (l.isSection) names.push_back(l.section);
  }
  return names;
}

std::vector<std::string> ProfileFile::ReadNumbered(const std::string& section, int limit) const {
  // One pass over the file: a section of thousands of keys reads in linear time.
  std::vector<Line> lines = Load();
  // The map points into `lines`, which must not change while the map is in use.
  std::unordered_map<std::string, const std::string*> byKey;
  for (const Line& l : lines) {
    if (l.isKey && EqualsNoCase(l.section, section)) byKey.emplace(l.key, &l.value);  // the first one counts
  }
  std::vector<std::string> values;
  for (int n = 1; n <= limit; ++n) {
    auto it = byKey.find(std::to_string(n));
    if (it == byKey.end() || it->second->empty()) break;
    values.push_back(*it->second);
  }
  return values;
}

bool ProfileFile::WriteNumbered(const std::string& section, const std::vector<std::string>& values) {
  std::vector<Line> lines = Load();
  // The old section is removed wherever it stands and the new one is appended, so the section
  // moves to the end of the file.
  std::erase_if(lines, [&](const Line& l) { return EqualsNoCase(l.section, section); });
  Line head;
  head.isSection = true;
  head.section = section;
  head.text = "[" + section + "]";
  lines.push_back(head);
  for (size_t i = 0; i < values.size(); ++i) {
    // Only the list in memory has changed so far, so the file stays as it was.
    if (values[i].find('\n') != std::string::npos) return false;
    Line l;
    l.isKey = true;
    l.section = section;
    l.key = std::to_string(i + 1);
    l.value = values[i];
    l.text = l.key + "=" + l.value;
    lines.push_back(l);
  }
  return Store(lines);
}

}  // namespace platform
