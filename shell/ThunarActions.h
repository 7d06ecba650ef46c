#pragma once
// Our custom action in Thunar's uca.xml. The file is the user's: the other
// actions, comments and spacing stay byte for byte, our <action> block is
// added, replaced or taken out as text, and the result is checked with an
// XML parser before it may be written.
#include <optional>
#include <string>

namespace shell {

// The whole uca.xml that holds only our action.
std::string NewThunarActionsFile(const std::string& action);

// True for the file NewThunarActionsFile made once our action is gone.
bool IsEmptyThunarActionsFile(const std::string& text);

// The text with our action added or replaced; nothing when the text is not
// an actions file that can be edited safely (then it is left alone).
std::optional<std::string> PutThunarAction(const std::string& text, const std::string& action);

// The text without our action (unchanged when it has none); nothing when
// the text cannot be edited safely.
std::optional<std::string> RemoveThunarAction(const std::string& text);

}  // namespace shell
