/*
 * Registers the program with the user's desktop and takes it back out: menu entry, launcher
 * autostart, file-manager actions, braille file types and their defaults. Register and Remove run
 * both halves, RegisterShellEntries and RegisterFileTypes, and record the outcome wanted in the
 * choice file, which RegisterOnFirstStart consults before it does anything. Files written whole go
 * through WriteOwnFile and RemoveOwnFile, which leave a file without our marker alone;
 * mimeapps.list and Thunar's action file belong to the user and are edited in place. The databases
 * built from these files are refreshed after the files change.
 */
#include "shell/ShellIntegration.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "platform/ConfigStore.h"
#include "platform/Folders.h"
#include "platform/Process.h"
#include "shell/EntryText.h"
#include "shell/MimeApps.h"
#include "shell/MimePackage.h"
#include "shell/ShellFiles.h"
#include "shell/ThunarActions.h"

namespace shell {

namespace fs = std::filesystem;

namespace {

// An unset or empty variable gives the fallback, and empty items are dropped. Desktop names are
// lowered because they become file name prefixes: "ubuntu:GNOME" leads to "ubuntu-mimeapps.list"
// and "gnome-mimeapps.list".
std::vector<std::string> SplitList(const char* value, const char* fallback, bool lower) {
  std::string text = value && *value ? value : fallback;
  std::vector<std::string> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(':', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    if (lower) {
      for (char& c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (!item.empty()) items.push_back(item);
    start = end + 1;
  }
  return items;
}

// Follows links, so a link that leads nowhere counts as missing; an error reads as missing too and
// does not throw.
bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

// Looks through subfolders as well; a folder that does not exist simply holds no such file.
bool HasFileEndingIn(const std::string& folder, const std::string& ending) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
      return true;
    }
  }
  return false;
}

// The user's choice to keep the launcher from starting at log-in (made in
// the desktop's start-up settings, in our entry) survives a rewrite.
std::string KeepAutostartChoice(std::string text, const std::string& old) {
  size_t start = 0;
  while (start < old.size()) {
    size_t end = old.find('\n', start);
    if (end == std::string::npos) end = old.size();
    std::string line = old.substr(start, end - start);
    // The lines go at the end, which works because the fresh text has a single group and sets
    // neither key itself. Each rewrite starts from fresh text, so kept lines do not pile up.
    if (line.rfind("Hidden=", 0) == 0 || line.rfind("X-GNOME-Autostart-enabled=", 0) == 0) text += line + "\n";
    start = end + 1;
  }
  return text;
}

// What update-mime-database makes from the packages; with no package left
// it is all ours to take away.
const char* const kMimeDatabaseFiles[] = {"aliases", "generic-icons", "globs",     "globs2",  "icons",
                                          "magic",   "mime.cache",    "subclasses", "treemagic", "types",
                                          "version", "XMLnamespaces", "text/x-brf.xml", "text/x-brl.xml"};

// Writing and removing take their paths from these helpers, so both always mean the same file. The
// bare folders are what WriteFileManagerActions tests to see whether a file manager is in use.
std::string NautilusFolder(const ShellPlaces& p) { return p.dataHome + "/nautilus"; }
std::string NautilusScript(const ShellPlaces& p) { return p.dataHome + "/nautilus/scripts/" + kSendToQuilletName; }
std::string NemoFolder(const ShellPlaces& p) { return p.dataHome + "/nemo"; }
std::string NemoAction(const ShellPlaces& p) { return p.dataHome + "/nemo/actions/quillet-transfer.nemo_action"; }
std::string ThunarFolder(const ShellPlaces& p) { return p.configHome + "/Thunar"; }
std::string ThunarActions(const ShellPlaces& p) { return p.configHome + "/Thunar/uca.xml"; }
std::string DolphinMenus(const ShellPlaces& p) { return p.dataHome + "/kio/servicemenus"; }
std::string DolphinMenu(const ShellPlaces& p) { return DolphinMenus(p) + "/quillet-transfer-send.desktop"; }

}  // namespace

ShellPlaces ShellPlaces::FromEnvironment() {
  ShellPlaces p;
  p.dataHome = platform::DataHome();
  p.configHome = platform::ConfigHome();
  p.configDirs = SplitList(std::getenv("XDG_CONFIG_DIRS"), "/etc/xdg", false);
  p.dataDirs = SplitList(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share", false);
  p.desktops = SplitList(std::getenv("XDG_CURRENT_DESKTOP"), "", true);
  // Kept beside the settings and not with the entries, so that the record of a removal outlasts
  // the removal.
  p.choiceFile = fs::path(platform::DefaultSettingsPath()).parent_path() / "desktop-entries";
  return p;
}

std::string ShellPlaces::ApplicationEntry() const { return dataHome + "/applications/" + kDesktopId; }
std::string ShellPlaces::AutostartEntry() const { return configHome + "/autostart/quillet-launcher.desktop"; }
std::string ShellPlaces::MimePackage() const { return dataHome + "/mime/packages/quillet-transfer.xml"; }
std::string ShellPlaces::MimeAppsList() const { return configHome + "/mimeapps.list"; }

ProgramFiles ProgramFiles::InFolder(const std::string& programFolder) {
  return {programFolder + "/ql", programFolder + "/qll"};
}

// Sorts the outcome three ways: no exit code or 127 is Missing, 0 is Done, anything else Failed.
// Callers need the difference, because a missing tool is not treated as an error.
DatabaseTools::Result SystemDatabaseTools::Run(const std::vector<std::string>& argv) {
  platform::ProcessOptions options;
  options.searchPath = true;
  options.quiet = true;
  std::optional<int> code = platform::RunProcess(argv, 60000, options);
  // A tool that could not be started is not installed: the desktop then
  // reads the files themselves.
  if (!code || *code == 127) return Result::Missing;
  return *code == 0 ? Result::Done : Result::Failed;
}

ShellIntegration::ShellIntegration(ShellPlaces places, ProgramFiles programs, DatabaseTools& tools)
    : places_(std::move(places)), programs_(std::move(programs)), tools_(tools) {}

// True means the file now holds the text, also when it already did and nothing was written. The
// mode matters only for a new file, since ReplaceFile keeps the mode of an existing one.
bool ShellIntegration::WriteOwnFile(const std::string& path, const std::string& text, unsigned mode) {
  std::string old;
  if (ReadSmallFile(path, old)) {
    // A file without the marker is the user's, even under our name.
    if (!IsOurs(old)) return false;
    if (old == text) return true;
  } else if (Exists(path)) {
    return false;  // a folder or something else of the user's
  }
  return ReplaceFile(path, text, mode);
}

// False also when the file was not there, so true means that this call removed something.
bool ShellIntegration::RemoveOwnFile(const std::string& path) {
  std::string old;
  if (!ReadSmallFile(path, old) || !IsOurs(old)) return false;
  return RemoveFile(path);
}

void ShellIntegration::RegisterShellEntries(bool on) {
  std::string applications = places_.dataHome + "/applications";
  std::string autostart = places_.AutostartEntry();
  if (on && programs_.program.empty()) return;  // an unknown program path is never written
  if (on) {
    // Also true when the entry was already up to date, so a repeated registration still refreshes
    // the database.
    if (WriteOwnFile(places_.ApplicationEntry(), ApplicationEntryText(programs_.program), 0644)) {
      RefreshDesktopDatabase();
    }
    std::string old;
    std::string text = AutostartEntryText(programs_.launcher);
    // Has to be read before the write below, which replaces the whole file and the user's keys
    // with it.
    if (ReadSmallFile(autostart, old) && IsOurs(old)) text = KeepAutostartChoice(text, old);
    WriteOwnFile(autostart, text, 0644);
    WriteFileManagerActions();
  } else {
    RemoveFileManagerActions();
    RemoveOwnFile(autostart);
    RemoveEmptyFolders(places_.configHome + "/autostart", places_.configHome);
    // The refresh comes before the folder clean-up because it deletes the cache file when no entry
    // is left; with that file still there the folder would not be empty.
    if (RemoveOwnFile(places_.ApplicationEntry())) RefreshDesktopDatabase();
    RemoveEmptyFolders(applications, places_.dataHome);
  }
}

// An action is written only where the file manager's own folder already exists, so no folders
// appear for programs the user does not run. Subfolders such as "scripts" are made by ReplaceFile.
// The Nautilus script needs its execute bits because it is run directly.
void ShellIntegration::WriteFileManagerActions() {
  const std::string& ql = programs_.program;
  if (platform::IsDirectory(NautilusFolder(places_))) WriteOwnFile(NautilusScript(places_), NautilusScriptText(ql), 0755);
  if (platform::IsDirectory(NemoFolder(places_))) WriteOwnFile(NemoAction(places_), NemoActionText(ql), 0644);
  if (platform::IsDirectory(ThunarFolder(places_))) PutThunar(true);
  // Dolphin reads service menus only when they may be run.
  if (platform::IsDirectory(DolphinMenus(places_)) || platform::IsDirectory(places_.dataHome + "/dolphin")) {
    WriteOwnFile(DolphinMenu(places_), DolphinServiceMenuText(ql), 0755);
  }
}

// Does not ask whether the file managers are still there; what is missing is passed over. The
// clean-up stops at the folder of Nautilus or Nemo, which was there before us, while for Dolphin
// it may go on up to the data folder.
void ShellIntegration::RemoveFileManagerActions() {
  RemoveOwnFile(NautilusScript(places_));
  RemoveEmptyFolders(NautilusFolder(places_) + "/scripts", NautilusFolder(places_));
  RemoveOwnFile(NemoAction(places_));
  RemoveEmptyFolders(NemoFolder(places_) + "/actions", NemoFolder(places_));
  PutThunar(false);
  RemoveOwnFile(DolphinMenu(places_));
  RemoveEmptyFolders(DolphinMenus(places_), places_.dataHome);
}

// Puts our action into Thunar's file or takes it out, leaving the user's other actions to the
// editing functions. The marker is not asked for here, since the file as a whole is not ours.
void ShellIntegration::PutThunar(bool on) {
  std::string path = ThunarActions(places_);
  std::string action = ThunarActionText(programs_.program);
  std::string old;
  if (!ReadSmallFile(path, old)) {
    // A file that exists but could not be read is left alone; only a truly missing one is made
    // new.
    if (on && !Exists(path)) ReplaceFile(path, NewThunarActionsFile(action), 0644);
    return;
  }
  std::optional<std::string> edited = on ? PutThunarAction(old, action) : RemoveThunarAction(old);
  // No result means the text could not be edited, and an equal one that there is nothing to do;
  // either way the file is not touched.
  if (!edited || *edited == old) return;
  // A file that held nothing but our action was made by us.
  if (!on && IsEmptyThunarActionsFile(*edited)) {
    RemoveFile(path);
    return;
  }
  ReplaceFile(path, *edited, 0644);
}

// Our own default counts as well, so a second registration finds it and writes nothing. With one
// desktop name, one config folder and two data folders this looks at 12 files: two in each of the
// five folders, and a defaults.list in both data folders.
bool ShellIntegration::DefaultIsSet(const std::string& mimeType) const {
  // The files the desktop reads, in its order; any default in any of them
  // is someone's choice.
  std::vector<std::string> lists;
  auto addFolder = [&](const std::string& folder) {
    for (const std::string& d : places_.desktops) lists.push_back(folder + "/" + d + "-mimeapps.list");
    lists.push_back(folder + "/mimeapps.list");
  };
  addFolder(places_.configHome);
  for (const std::string& dir : places_.configDirs) addFolder(dir);
  addFolder(places_.dataHome + "/applications");
  for (const std::string& dir : places_.dataDirs) {
    addFolder(dir + "/applications");
    lists.push_back(dir + "/applications/defaults.list");
  }
  for (const std::string& list : lists) {
    std::string text;
    // A list that is missing or cannot be read counts as naming no default.
    if (ReadSmallFile(list, text) && !DefaultApplications(text, mimeType).empty()) return true;
  }
  return false;
}

// The tool's result is not used, so a failed refresh does not stop a registration.
void ShellIntegration::RefreshDesktopDatabase() {
  std::string applications = places_.dataHome + "/applications";
  if (!platform::IsDirectory(applications)) return;
  // With no entry left the cache describes nothing; it goes with the last one.
  if (!HasFileEndingIn(applications, ".desktop")) {
    RemoveFile(applications + "/mimeinfo.cache");
    return;
  }
  tools_.Run({"update-desktop-database", "-q", applications});
}

bool ShellIntegration::RefreshMimeDatabase() {
  std::string mime = places_.dataHome + "/mime";
  if (!HasFileEndingIn(mime + "/packages", ".xml")) {
    for (const char* name : kMimeDatabaseFiles) RemoveFile(mime + "/" + name);
    // The text folder goes first: the second call can climb on to remove the mime folder only when
    // nothing else is left in it. A package of another program keeps us out of this branch
    // altogether.
    RemoveEmptyFolders(mime + "/text", places_.dataHome);
    RemoveEmptyFolders(mime + "/packages", places_.dataHome);
    return true;
  }
  // A missing tool passes as success; only one that ran and failed makes the registration fail.
  return tools_.Run({"update-mime-database", mime}) != DatabaseTools::Result::Failed;
}

// Registering goes in order of dependence: the package names the types, the database is rebuilt
// from it, and only then are defaults set for them. A failed step ends it, with the earlier steps
// left in place.
bool ShellIntegration::RegisterFileTypes(bool on) {
  std::string mimeApps = places_.MimeAppsList();
  if (on) {
    if (programs_.program.empty()) return false;
    if (!WriteOwnFile(places_.MimePackage(), MimePackageText(), 0644)) return false;
    if (!RefreshMimeDatabase()) return false;
    for (const std::string& type : kBrailleTypes) {
      // Another program's default (or the user's) stays in force.
      if (DefaultIsSet(type)) continue;
      std::string text;
      // Read anew for each type, because the turn before may have written the file. A missing file
      // leaves the text empty, and SetDefaultApplication then starts the group.
      bool exists = ReadSmallFile(mimeApps, text);
      // Without this, a file that exists but cannot be read would be replaced by one holding only
      // our entry.
      if (!exists && Exists(mimeApps)) return false;
      if (!ReplaceFile(mimeApps, SetDefaultApplication(text, type, kDesktopId), 0644)) return false;
    }
    return true;
  }
  // Removal takes away everything of ours that is still there, even when a
  // piece of it was removed by hand already.
  bool ok = true;
  std::string text;
  if (ReadSmallFile(mimeApps, text)) {
    std::string edited = text;
    for (const std::string& type : kBrailleTypes) edited = RemoveDefaultApplication(edited, type, kDesktopId);
    // Compared with the text as read, so a file that names us nowhere is not rewritten. One left
    // with only blanks is deleted.
    if (edited != text) {
      bool onlyBlank = edited.find_first_not_of(" \t\r\n") == std::string::npos;
      ok = onlyBlank ? RemoveFile(mimeApps) : ReplaceFile(mimeApps, edited, 0644);
    }
  }
  if (!RemoveOwnFile(places_.MimePackage())) return false;
  // The refresh stands first in the condition so that it runs even when the edit above failed.
  ok = RefreshMimeDatabase() && ok;
  RemoveEmptyFolders(places_.dataHome + "/mime/packages", places_.dataHome);
  return ok;
}

namespace {

// Compared whole, line feed included, by RememberedChoice; a file with any other content counts as
// no choice made.
const char kChoiceRegistered[] = "registered\n";
const char kChoiceRemoved[] = "removed\n";

}  // namespace

// The choice is recorded whether or not each part succeeded, so a partly failed registration is
// not tried again at each start.
void ShellIntegration::Register() {
  RegisterShellEntries(true);
  RegisterFileTypes(true);
  if (!places_.choiceFile.empty()) ReplaceFile(places_.choiceFile, kChoiceRegistered, 0644);
}

// The result speaks for the file types alone; the shell entries report nothing. Recording the
// removal is what keeps RegisterOnFirstStart from bringing the entries back.
bool ShellIntegration::Remove() {
  bool types = RegisterFileTypes(false);
  RegisterShellEntries(false);
  if (!places_.choiceFile.empty()) ReplaceFile(places_.choiceFile, kChoiceRemoved, 0644);
  return types;
}

ShellIntegration::Choice ShellIntegration::RememberedChoice() const {
  std::string text;
  if (places_.choiceFile.empty() || !ReadSmallFile(places_.choiceFile, text)) return Choice::None;
  if (text == kChoiceRemoved) return Choice::Removed;
  return text == kChoiceRegistered ? Choice::Registered : Choice::None;
}

// An entry under our desktop id without our marker was put there by something other than this
// code, such as a system package, and already makes the program reachable.
bool ShellIntegration::SystemHasEntries() const {
  for (const std::string& dir : places_.dataDirs) {
    std::string text;
    if (ReadSmallFile(dir + "/applications/" + kDesktopId, text) && !IsOurs(text)) return true;
  }
  return false;
}

// Acts only when no choice is recorded and no entry exists, the user's or the system's. Register
// then records the choice, so the next start returns at the first test.
bool ShellIntegration::RegisterOnFirstStart() {
  if (programs_.program.empty() || RememberedChoice() != Choice::None) return false;
  if (Exists(places_.ApplicationEntry()) || SystemHasEntries()) return false;
  Register();
  return true;
}

// Rewrites the entries when the program has moved: an entry made for "/opt/a/ql" differs from the
// text for "/opt/b/ql". It needs an entry of ours to begin with, so entries that were removed stay
// removed. The choice file is left as it is, and the next call finds equal texts and does nothing.
bool ShellIntegration::FollowProgram() {
  if (programs_.program.empty()) return false;
  std::string old;
  if (!ReadSmallFile(places_.ApplicationEntry(), old) || !IsOurs(old)) return false;
  if (old == ApplicationEntryText(programs_.program)) return false;
  RegisterShellEntries(true);
  RegisterFileTypes(true);
  return true;
}

}  // namespace shell
