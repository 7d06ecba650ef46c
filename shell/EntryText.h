#pragma once
// The texts of the desktop entries and file-manager actions that make the
// program reachable from the desktop, and the quoting each format needs.
// Every path is quoted for the format that reads it, so names with spaces,
// quotes, "%", "$", ":" or accents reach the program unchanged.
#include <string>
#include <vector>

namespace shell {

// The line every file we write carries; a file without it is the user's and
// is never replaced or removed.
inline constexpr const char* kGeneratedMarker = "X-Quillet-Transfer-Generated";

// The desktop id and the menu text of the send action.
inline constexpr const char* kDesktopId = "quillet-transfer.desktop";
inline constexpr const char* kSendToQuilletName = "Send To Quillet";
// The braille types of the MIME package.
extern const std::vector<std::string> kBrailleTypes;

// One argument of a desktop entry's Exec key: quoted when it holds a
// reserved character, with "%" doubled. The result is not yet escaped as a
// key-file value (EscapeKeyFileValue does that).
std::string QuoteExecArgument(const std::string& argument);
// A value of a key file (desktop entries, Nemo actions): "\" doubled and
// line breaks and tabs written as escapes.
std::string EscapeKeyFileValue(const std::string& value);
// A POSIX shell word in single quotes.
std::string ShellQuote(const std::string& text);
// Text for XML element content and attribute values.
std::string XmlEscape(const std::string& text);

// The application's desktop entry for $XDG_DATA_HOME/applications.
std::string ApplicationEntryText(const std::string& programPath);
// The XDG autostart entry of the launcher.
std::string AutostartEntryText(const std::string& launcherPath);
// The Nautilus script "Send to Quillet" (a shell script).
std::string NautilusScriptText(const std::string& programPath);
// The Nemo action file.
std::string NemoActionText(const std::string& programPath);
// The Dolphin service menu.
std::string DolphinServiceMenuText(const std::string& programPath);
// One <action> element of Thunar's uca.xml, indented as Thunar writes it.
std::string ThunarActionText(const std::string& programPath);
// The unique id that finds our action in uca.xml again.
inline constexpr const char* kThunarUniqueId = "quillet-transfer-send-to-quillet";

}  // namespace shell
