#pragma once
// The [Default Applications] group of a mimeapps.list text: who opens a type
// by default, setting our entry and taking it back. Everything else in the
// text (other groups, comments, the user's order and spacing) is kept byte
// for byte.
#include <string>
#include <vector>

namespace shell {

// The desktop ids the text names as default for the type, first one first;
// empty when it names none.
std::vector<std::string> DefaultApplications(const std::string& text, const std::string& mimeType);

// The text with "type=id;" as the type's default, replacing an entry the
// group already has for it; the group is added when missing.
std::string SetDefaultApplication(const std::string& text, const std::string& mimeType,
                                  const std::string& desktopId);

// Takes our id out of the type's default only while it still comes first
// (the default still points to us); another default stays as it is. A key
// left without ids goes, and so does a group header left with nothing below.
std::string RemoveDefaultApplication(const std::string& text, const std::string& mimeType,
                                     const std::string& desktopId);

}  // namespace shell
