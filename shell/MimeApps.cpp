/*
 * Edits the text of a mimeapps.list line by line, so that lines it does not change come out as
 * they went in. The text is split into lines that remember their line ends, a flag follows whether
 * the current group is the one for defaults, and the lines are joined again after an edit. The
 * functions work on strings alone and keep nothing between calls; reading and writing the file is
 * left to the caller.
 */
#include "shell/MimeApps.h"
#include "platform/TextPath.h"

namespace shell {

namespace {

constexpr const char* kGroup = "Default Applications";

struct Line {
  std::string text;  // without its line end
  // False only for a last line without a line feed, so that JoinLines gives back exactly the text
  // SplitLines took.
  bool hasEnd = true;
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  // "a\nb" gives two lines, the second without an end; "a\n" gives one, and an empty text none.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back({text.substr(start), false});
      break;
    }
    lines.push_back({text.substr(start, end - start), true});
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<Line>& lines) {
  std::string out;
  for (const Line& line : lines) {
    out += line.text;
    if (line.hasEnd) out += '\n';
  }
  return out;
}

// The group a header line opens, or nothing when the line is no header.
bool GroupName(const std::string& line, std::string& name) {
  // Blanks around the brackets are ignored but those inside them count, so "[ Default Applications
  // ]" is some other group.
  std::string t = platform::TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
  name = t.substr(1, t.size() - 2);
  return true;
}

// False for blank lines, comments and lines without "="; the first "=" splits, so a value may hold
// more of them.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  std::string t = platform::TrimBlanks(line);
  if (t.empty() || t[0] == '#') return false;
  size_t eq = t.find('=');
  if (eq == std::string::npos) return false;
  key = platform::TrimBlanks(t.substr(0, eq));
  value = platform::TrimBlanks(t.substr(eq + 1));
  return true;
}

std::vector<std::string> SplitIds(const std::string& value) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= value.size()) {
    size_t end = value.find(';', start);
    if (end == std::string::npos) end = value.size();
    std::string id = platform::TrimBlanks(value.substr(start, end - start));
    // Drops the empty piece behind a closing semicolon: "a;b;" gives a and b.
    if (!id.empty()) ids.push_back(id);
    start = end + 1;
  }
  return ids;
}

std::string JoinIds(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += id + ";";
  return out;
}

}  // namespace

std::vector<std::string> DefaultApplications(const std::string& text, const std::string& mimeType) {
  bool inGroup = false;
  for (const Line& line : SplitLines(text)) {
    std::string name, key, value;
    if (GroupName(line.text, name)) {
      inGroup = name == kGroup;
    } else if (inGroup && KeyValue(line.text, key, value) && key == mimeType) {
      std::vector<std::string> ids = SplitIds(value);
      // A key with no ids in its value names no default, so the search goes on, through later
      // groups of the same name too.
      if (!ids.empty()) return ids;
    }
  }
  return {};
}

std::string SetDefaultApplication(const std::string& text, const std::string& mimeType,
                                  const std::string& desktopId) {
  std::vector<Line> lines = SplitLines(text);
  const std::string entry = mimeType + "=" + desktopId + ";";
  bool inGroup = false;
  // lastEntry starts at the header, so an empty group gets its entry right below it. With the
  // header at index 3, entries at 4 and 5 and a blank line at 6, the new entry goes in at 6, ahead
  // of the blank line.
  long groupHeader = -1, lastEntry = -1;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name, key, value;
    if (GroupName(lines[i].text, name)) {
      if (inGroup) break;  // only the first such group is written to
      inGroup = name == kGroup;
      if (inGroup) groupHeader = lastEntry = static_cast<long>(i);
    } else if (inGroup && KeyValue(lines[i].text, key, value)) {
      if (key == mimeType) {
        // The whole value is replaced, other programs' ids included; a caller that wants to keep
        // them must look first.
        lines[i].text = entry;
        return JoinLines(lines);
      }
      lastEntry = static_cast<long>(i);
    }
  }
  // Without this, a line added behind an unfinished last line would run into it.
  if (!lines.empty()) lines.back().hasEnd = true;
  if (groupHeader < 0) {
    lines.push_back({std::string("[") + kGroup + "]", true});
    lines.push_back({entry, true});
  } else {
    lines.insert(lines.begin() + lastEntry + 1, Line{entry, true});
  }
  return JoinLines(lines);
}

std::string RemoveDefaultApplication(const std::string& text, const std::string& mimeType,
                                     const std::string& desktopId) {
  std::vector<Line> lines = SplitLines(text);
  bool changed = false;
  bool inGroup = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name, key, value;
    if (GroupName(lines[i].text, name)) {
      inGroup = name == kGroup;
      continue;
    }
    if (!inGroup || !KeyValue(lines[i].text, key, value) || key != mimeType) continue;
    std::vector<std::string> ids = SplitIds(value);
    if (ids.empty() || ids.front() != desktopId) continue;
    // Only the first id goes and the others move up: "quillet-transfer.desktop;foo.desktop;"
    // becomes "foo.desktop;".
    ids.erase(ids.begin());
    changed = true;
    if (ids.empty()) {
      lines.erase(lines.begin() + static_cast<long>(i));
      --i;
    } else {
      lines[i].text = mimeType + "=" + JoinIds(ids);
    }
  }
  // Returns before the header clean-up, so an empty group stays when nothing of ours was taken
  // out.
  if (!changed) return text;
  // A header with nothing at all below it is the one we added.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name, next;
    if (!GroupName(lines[i].text, name) || name != kGroup) continue;
    // A blank line or a comment below the header is enough to keep it.
    bool empty = i + 1 == lines.size() || GroupName(lines[i + 1].text, next);
    if (empty) {
      lines.erase(lines.begin() + static_cast<long>(i));
      // At index 0 this wraps around, which is defined for size_t, and the loop's increment brings
      // it back to 0.
      --i;
    }
  }
  return JoinLines(lines);
}

}  // namespace shell
