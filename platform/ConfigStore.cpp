#include "platform/ConfigStore.h"

#include <wx/fileconf.h>
#include <wx/filename.h>

#include "platform/Folders.h"
#include "platform/TextPath.h"

namespace platform {
namespace {

wxString Wx(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

class FileConfigStore : public ConfigStore {
 public:
  explicit FileConfigStore(const std::string& path)
      : config_(wxEmptyString, wxEmptyString, Wx(path), wxEmptyString,
                wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_NO_ESCAPE_CHARACTERS) {
    MakeFolders(path.substr(0, path.find_last_of('/')));
  }
  ~FileConfigStore() override { config_.Flush(); }

  std::optional<long> ReadNumber(const std::string& group, const std::string& name) const override {
    auto text = ReadText(group, name);
    if (!text || text->empty()) return std::nullopt;
    long value = 0;
    if (!Wx(*text).ToLong(&value)) return std::nullopt;
    return value;
  }

  std::optional<std::string> ReadText(const std::string& group, const std::string& name) const override {
    wxString key = Key(group, name);
    if (!config_.HasEntry(key)) return std::nullopt;
    wxString value;
    if (!config_.Read(key, &value)) return std::nullopt;
    return std::string(value.utf8_str());
  }

  bool WriteNumber(const std::string& group, const std::string& name, long value) override {
    return config_.Write(Key(group, name), value);
  }

  bool WriteText(const std::string& group, const std::string& name, const std::string& value) override {
    return config_.Write(Key(group, name), Wx(value));
  }

  bool DeleteGroup(const std::string& group) override {
    wxString path = "/" + Wx(group);
    return !config_.HasGroup(path) || config_.DeleteGroup(path);
  }

  bool Flush() override { return config_.Flush(); }

 private:
  static wxString Key(const std::string& group, const std::string& name) {
    return "/" + Wx(group) + "/" + Wx(name);
  }
  // wxFileConfig's const reads are logically const; the class itself is not.
  mutable wxFileConfig config_;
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
