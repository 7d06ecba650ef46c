#pragma once
// The program's place on the desktop: its desktop entry with the Send To
// Quillet action, Send To Quillet in the file managers that read user
// actions, the braille file types and their default application, and the
// autostart entry of the launcher. "ql /init" registers, "ql /uninit" removes;
// only the user's own folders are written, and removal takes away what we
// wrote and nothing of the user's.
//
// System-wide and per-user entries: the Debian package installs the menu
// entry, the launcher's autostart entry and the braille types for everyone,
// under the same names as the per-user ones. By the XDG rules a user's file
// of the same name hides the system's, so the two never show twice. The
// first time a person starts a ql that the system has no entries for (a
// build, a copied folder), it registers for that user, as "ql init" does;
// where the system has them, nothing is written. "ql uninit" removes the
// user's entries and remembers that choice: later starts register nothing
// until "ql init" is run again.
#include <string>
#include <vector>

namespace shell {

// The folders the desktop reads, from the XDG variables and their defaults.
struct ShellPlaces {
  std::string dataHome;                  // $XDG_DATA_HOME
  std::string configHome;                // $XDG_CONFIG_HOME
  std::vector<std::string> configDirs;   // $XDG_CONFIG_DIRS
  std::vector<std::string> dataDirs;     // $XDG_DATA_DIRS
  std::vector<std::string> desktops;     // $XDG_CURRENT_DESKTOP, lower case
  // The file that remembers the user's choice ("ql init" or "ql uninit"),
  // beside the settings; empty: nothing is remembered.
  std::string choiceFile;

  static ShellPlaces FromEnvironment();

  std::string ApplicationEntry() const;  // applications/quillet-transfer.desktop
  std::string AutostartEntry() const;    // autostart/quillet-launcher.desktop
  std::string MimePackage() const;       // mime/packages/quillet-transfer.xml
  std::string MimeAppsList() const;      // the user's mimeapps.list
};

// The programs the entries start.
struct ProgramFiles {
  std::string program;   // full path of ql
  std::string launcher;  // full path of qll
  static ProgramFiles InFolder(const std::string& programFolder);
};

// Runs the desktop's cache tools (update-mime-database,
// update-desktop-database) with an argument vector.
class DatabaseTools {
 public:
  enum class Result { Done, Missing, Failed };
  virtual ~DatabaseTools() = default;
  virtual Result Run(const std::vector<std::string>& argv) = 0;
};

// The real tools through platform::RunProcess, looked up in $PATH; a tool
// that is not installed is Missing, which is no failure.
class SystemDatabaseTools : public DatabaseTools {
 public:
  Result Run(const std::vector<std::string>& argv) override;
};

class ShellIntegration {
 public:
  ShellIntegration(ShellPlaces places, ProgramFiles programs, DatabaseTools& tools);

  // Registers (true) or removes (false) the desktop entry, the file-manager
  // actions and the autostart entry.
  void RegisterShellEntries(bool on);
  // Registers or removes the braille types and our default for them. True
  // when every step succeeded; registration stops at its first failing step.
  bool RegisterFileTypes(bool on);

  // "ql init" and "ql uninit": every entry, and the choice remembered.
  void Register();
  bool Remove();

  // The user's last word: none yet, registered or removed.
  enum class Choice { None, Registered, Removed };
  Choice RememberedChoice() const;
  // Whether the system has our menu entry (a package installed it).
  bool SystemHasEntries() const;
  // At a start that shows the window: registers when the user never chose,
  // has none of our entries and the system has none either. True when it
  // registered.
  bool RegisterOnFirstStart();

  // The check at every start: when our desktop entry is there but was
  // written for a program elsewhere (or by another version), everything is
  // registered again with the running program's paths. Reads one small
  // file otherwise. True when it rewrote.
  bool FollowProgram();

 private:
  // The file managers' actions; each written only where its folder exists.
  void WriteFileManagerActions();
  void RemoveFileManagerActions();
  void PutThunar(bool on);
  // Writes our file unless a file of the user's has its name.
  bool WriteOwnFile(const std::string& path, const std::string& text, unsigned mode);
  // Removes the file when it is ours.
  bool RemoveOwnFile(const std::string& path);
  bool DefaultIsSet(const std::string& mimeType) const;
  void RefreshDesktopDatabase();
  bool RefreshMimeDatabase();

  ShellPlaces places_;
  ProgramFiles programs_;
  DatabaseTools& tools_;
};

}  // namespace shell
