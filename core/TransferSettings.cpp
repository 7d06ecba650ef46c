/*
 * Moves the settings and the recent folder list between memory and a ConfigStore. One table pairs
 * each value name with a pointer to the field it fills, and both Load and Save walk it, so a new
 * row is read and written without further code. The type of a row's member pointer decides whether
 * the number or the text calls are used. Each saving function ends with a single Flush after its
 * last write.
 */
#include "core/TransferSettings.h"

#include <variant>

namespace core {
namespace {

// One row of the settings table: the value name and the field it fills.
struct Field {
  const char* name;
  std::variant<long TransferSettings::*, std::string TransferSettings::*> member;
};

// Table order is the order of reading and writing.
const Field kFields[] = {
    {"PromptOnDelete", &TransferSettings::PromptOnDelete},
    {"Sounds", &TransferSettings::Sounds},
    {"SourceDir", &TransferSettings::SourceDir},
    {"AutoPreview", &TransferSettings::AutoPreview},
    {"LineOriented", &TransferSettings::LineOriented},
    {"NotSpokenWord", &TransferSettings::NotSpokenWord},
    {"UseSections", &TransferSettings::UseSections},
    {"WarnWhenQueueing", &TransferSettings::WarnWhenQueueing},
    {"UpdateAtStartup", &TransferSettings::UpdateAtStartup},
    {kFileNameAsTitleValue, &TransferSettings::FileNameAsTitle},
    {"DefFolder", &TransferSettings::DefFolder},
    {"TSM", &TransferSettings::TSM},
    {"TSMScale", &TransferSettings::TSMScale},
    {"CompressPauses", &TransferSettings::CompressPauses},
    {"CompressPausePercent", &TransferSettings::CompressPausePercent},
    {"MinPauseMS", &TransferSettings::MinPauseMS},
    {"PoleForDTBs", &TransferSettings::PoleForDTBs},
    {"SyncOnConnect", &TransferSettings::SyncOnConnect},
    {"SyncNotes", &TransferSettings::SyncNotes},
    {"TempPath", &TransferSettings::TempPath},
    {"VerifyCopies", &TransferSettings::VerifyCopies},
};

}  // namespace

void TransferSettings::Load(const platform::ConfigStore& store, const std::string& defaultTempPath) {
  // The fallbacks come from a fresh object, not from this one, so loading into a used object
  // resets a missing value instead of keeping the old one. A store without MinPauseMS gives 250.
  const TransferSettings defaults = [&] {
    TransferSettings d;
    d.TempPath = defaultTempPath;
    return d;
  }();
  for (const Field& f : kFields) {
    if (auto number = std::get_if<long TransferSettings::*>(&f.member)) {
      this->**number = store.ReadNumber(kSettingsGroup, f.name).value_or(defaults.**number);
    } else {
      auto text = std::get<std::string TransferSettings::*>(f.member);
      this->*text = store.ReadText(kSettingsGroup, f.name).value_or(defaults.*text);
    }
  }
}

void TransferSettings::Save(platform::ConfigStore& store) const {
  for (const Field& f : kFields) {
    // The variant has just two alternatives, so a row that is not a number must be a text and the
    // std::get below cannot throw.
    if (auto number = std::get_if<long TransferSettings::*>(&f.member)) {
      store.WriteNumber(kSettingsGroup, f.name, this->**number);
    } else {
      store.WriteText(kSettingsGroup, f.name, this->*std::get<std::string TransferSettings::*>(f.member));
    }
  }
  store.Flush();
}

void TransferSettings::SaveFileNameAsTitle(platform::ConfigStore& store) const {
  store.WriteNumber(kSettingsGroup, kFileNameAsTitleValue, FileNameAsTitle);
  store.Flush();
}

std::vector<std::string> LoadRecentFolders(const platform::ConfigStore& store) {
  std::vector<std::string> folders;
  for (int n = 1; n <= kMaxRecentFolders; ++n) {
    auto value = store.ReadText(kRecentFoldersGroup, std::to_string(n));
    // A gap ends the list: with "1", "2" and "4" stored, only the first two come back.
    if (!value || value->empty()) break;
    folders.push_back(*value);
  }
  return folders;
}

void SaveRecentFolders(platform::ConfigStore& store, const std::vector<std::string>& folders) {
  // Without this a shorter list would keep old entries: saving 3 folders over 5 would leave "4"
  // and "5" to be read back.
  store.DeleteGroup(kRecentFoldersGroup);
  // A folder the file cannot hold (a line end in its name) is left out
  // without leaving a gap, since reading stops at the first gap.
  size_t written = 0;
  for (const std::string& folder : folders) {
    // The number advances only after a successful write, so if the second of three folders is
    // refused, the third is stored as "2".
    if (store.WriteText(kRecentFoldersGroup, std::to_string(written + 1), folder)) ++written;
  }
  store.Flush();
}

}  // namespace core
