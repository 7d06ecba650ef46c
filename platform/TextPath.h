#pragma once
// Small text helpers for native paths and lines that every layer uses.
#include <string>
#include <string_view>

namespace platform {

// Joins a native folder and name with one "/" between them.
std::string JoinNative(std::string_view folder, std::string_view name);

// Removes trailing "/" (and "\") except for the root "/".
std::string TrimTrailingSeparators(std::string path);

// The last part of a native (PC) path: after its last "/", trailing "/"
// removed first. Only "/" separates a PC path; ":" and "\" belong to names.
std::string NativeNamePart(std::string_view path);

// The text without the blanks, tabs and line ends around it.
std::string TrimBlanks(std::string_view text);

// A name as it is shown in a message: each control character (C0 and DEL)
// becomes its visible Unicode picture (U+2400 to U+241F, U+2421), so a line
// feed or an escape inside a file name can neither hide nor forge a line.
std::string VisibleName(std::string_view name);

// True for "\" and "/", the separators path texts may use.
inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// ASCII lower case, for names compared the way a FAT card compares them.
std::string ToLowerAscii(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);

// Appends one character (a Unicode code point) to a UTF-8 text.
void AppendUtf8(std::string& out, char32_t cp);

}  // namespace platform
