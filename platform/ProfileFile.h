#pragma once
// INI files in the Windows private-profile format, which the device library
// reads too: "[Section]" lines, "key=value" lines, ";" comments. Section and
// key names compare without regard to case; values are taken as they stand
// (no escaping, so a "\" stays a "\"). Every write rewrites the file through a
// temporary name, so a crash never leaves half a file.
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ProfileFile {
 public:
  explicit ProfileFile(std::string path) : path_(std::move(path)) {}

  const std::string& Path() const { return path_; }

  // The value, or nothing when the file, the section or the key is missing.
  std::optional<std::string> Read(const std::string& section, const std::string& key) const;
  // The text value or the fallback.
  std::string ReadText(const std::string& section, const std::string& key,
                       const std::string& fallback = {}) const;
  // A whole decimal number; a missing or non-numeric value gives the fallback.
  long ReadInt(const std::string& section, const std::string& key, long fallback) const;

  bool Write(const std::string& section, const std::string& key, const std::string& value);
  bool DeleteKey(const std::string& section, const std::string& key);
  bool DeleteSection(const std::string& section);

  // The keys of a section in file order.
  std::vector<std::string> Keys(const std::string& section) const;
  std::vector<std::string> Sections() const;

  // Values of the keys "1", "2", ... in order, stopping at the first key
  // that is missing or empty, and after at most `limit` keys.
  std::vector<std::string> ReadNumbered(const std::string& section, int limit) const;
  // Replaces the section by keys "1", "2", ... holding the values.
  bool WriteNumbered(const std::string& section, const std::vector<std::string>& values);

 private:
  struct Line {
    std::string text;     // the raw line as read (without line end)
    std::string section;  // set for "[Section]" lines
    std::string key;      // set for key lines
    std::string value;
    bool isSection = false;
    bool isKey = false;
  };
  std::vector<Line> Load() const;
  bool Store(const std::vector<Line>& lines) const;

  std::string path_;
};

}  // namespace platform
