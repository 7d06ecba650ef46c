#pragma once
// The per-user settings store: named groups of named values, numbers and
// texts. The program's settings live in one file; tests use a file of their
// own or the in-memory store.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ConfigStore {
 public:
  virtual ~ConfigStore() = default;
  // A value that is missing, or that is not a whole number, reads as missing.
  virtual std::optional<long> ReadNumber(const std::string& group, const std::string& name) const = 0;
  virtual std::optional<std::string> ReadText(const std::string& group, const std::string& name) const = 0;
  virtual bool WriteNumber(const std::string& group, const std::string& name, long value) = 0;
  virtual bool WriteText(const std::string& group, const std::string& name, const std::string& value) = 0;
  virtual bool DeleteGroup(const std::string& group) = 0;
  // Makes every write so far durable.
  virtual bool Flush() = 0;
};

// Settings in an INI file, groups as "[Group]" sections, read once and
// written whole by Flush (and when the store goes, if anything changed).
// Backslashes are stored as they are, so device paths stay readable. Blanks
// around names and values do not count ("Sounds=0 " is 0). Nothing here ever
// reports to the user: an unreadable file or a bad line reads as missing, a
// failed write is the result of Flush. A file of more than 1 MiB is not
// read: it is renamed "<name>.bad" and every value reads as missing.
std::unique_ptr<ConfigStore> OpenFileConfigStore(const std::string& path);

// The settings file of the current user: $XDG_CONFIG_HOME/OVR/Quillet Transfer/settings.ini.
std::string DefaultSettingsPath();

// Values kept in memory only; numbers and texts are kept apart so a text
// read as a number is "of the wrong type".
class MemoryConfigStore : public ConfigStore {
 public:
  std::optional<long> ReadNumber(const std::string& group, const std::string& name) const override;
  std::optional<std::string> ReadText(const std::string& group, const std::string& name) const override;
  bool WriteNumber(const std::string& group, const std::string& name, long value) override;
  bool WriteText(const std::string& group, const std::string& name, const std::string& value) override;
  bool DeleteGroup(const std::string& group) override;
  bool Flush() override { return true; }
  bool Has(const std::string& group, const std::string& name) const;

 private:
  struct Value {
    bool isNumber = false;
    long number = 0;
    std::string text;
  };
  std::map<std::string, std::map<std::string, Value>> groups_;
};

}  // namespace platform
