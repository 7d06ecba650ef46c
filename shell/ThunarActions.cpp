/*
 * Finds and edits our action by plain text search, then has pugixml judge the outcome.
 * ActionBlocks and IsOurs supply byte offsets into the original text, and PutThunarAction and
 * RemoveThunarAction apply them to a copy. Both pass an edited copy through Checked, which yields
 * nothing when the parsed actions disagree with what the edit intended. No file is touched and no
 * state is kept between calls.
 */
#include "shell/ThunarActions.h"

#include <set>
#include <vector>

#include <pugixml.hpp>

#include "shell/EntryText.h"

namespace shell {

namespace {

struct Block {
  size_t begin, end;  // [begin, end) of "<action>...</action>"
};

// Blocks come in ascending order without overlap, which the backward walks of the callers rely on.
// The match is literal, so an opening tag with attributes or inner spaces is not found.
std::vector<Block> ActionBlocks(const std::string& text) {
  std::vector<Block> blocks;
  size_t pos = 0;
  while ((pos = text.find("<action>", pos)) != std::string::npos) {
    size_t close = text.find("</action>", pos);
    if (close == std::string::npos) break;
    // 9 is the length of "</action>": in "<action>x</action>" the closing tag starts at 9, so the
    // block is [0, 18).
    blocks.push_back({pos, close + 9});
    pos = close + 9;
  }
  return blocks;
}

bool IsOurs(const std::string& text, const Block& b) {
  std::string id = std::string("<unique-id>") + kThunarUniqueId + "</unique-id>";
  return text.substr(b.begin, b.end - b.begin).find(id) != std::string::npos;
}

// The unique ids of the actions in a parsed file, ours marked apart; false
// when the text is no actions file.
bool ReadActions(const std::string& text, std::multiset<std::string>& others, int& ours) {
  pugi::xml_document doc;
  if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments)) return false;
  pugi::xml_node root = doc.document_element();
  if (std::string(root.name()) != "actions") return false;
  others.clear();
  ours = 0;
  // Each foreign action is compared by id, name and command only; the multiset counts duplicates
  // but ignores order.
  for (pugi::xml_node a : root.children("action")) {
    std::string id = a.child_value("unique-id");
    if (id == kThunarUniqueId) ++ours;
    else others.insert(id + "\n" + a.child_value("name") + "\n" + a.child_value("command"));
  }
  return true;
}

// The edited text only when the parser sees the user's actions unchanged
// and ours there exactly `wantOurs` times.
std::optional<std::string> Checked(const std::string& original, std::string edited, int wantOurs) {
  std::multiset<std::string> before, after;
  int oursBefore = 0, oursAfter = 0;
  if (!ReadActions(original, before, oursBefore) || !ReadActions(edited, after, oursAfter)) return std::nullopt;
  if (before != after || oursAfter != wantOurs) return std::nullopt;
  return edited;
}

}  // namespace

std::string NewThunarActionsFile(const std::string& action) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n" + action + "\n</actions>\n";
}

// Compares byte for byte, so one extra space or comment makes the file count as not empty.
bool IsEmptyThunarActionsFile(const std::string& text) {
  return text == "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions>\n</actions>\n";
}

std::optional<std::string> PutThunarAction(const std::string& text, const std::string& action) {
  std::string edited = text;
  bool replaced = false;
  std::vector<Block> blocks = ActionBlocks(text);
  // From the end, so earlier offsets stay right; a second copy of ours goes.
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    if (!IsOurs(text, *it)) continue;
    if (!replaced) {
      edited.replace(it->begin, it->end - it->begin, action);
      replaced = true;
    } else {
      edited.erase(it->begin, it->end - it->begin);
    }
  }
  if (!replaced) {
    // A self-closed "<actions/>" has no closing tag to insert before, so it gives nothing.
    size_t close = edited.rfind("</actions>");
    if (close == std::string::npos) return std::nullopt;
    size_t lineStart = edited.rfind('\n', close);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    // In "<actions>\n</actions>" both lineStart and close are 10, so our action goes in as a line
    // of its own before the closing tag.
    bool ownLine = edited.find_first_not_of(" \t", lineStart) == close;
    if (ownLine) edited.insert(lineStart, action + "\n");
    else edited.insert(close, "\n" + action + "\n");
  }
  return Checked(text, edited, 1);
}

std::optional<std::string> RemoveThunarAction(const std::string& text) {
  std::string edited = text;
  std::vector<Block> blocks = ActionBlocks(text);
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    if (!IsOurs(text, *it)) continue;
    size_t begin = it->begin, end = it->end;
    // The block's own line goes with it: its indentation and its line end.
    size_t lineStart = text.rfind('\n', begin);
    lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
    // Only blanks before the block: with a line starting at 10 and the tag at 12, the cut begins
    // at 10.
    if (text.find_first_not_of(" \t", lineStart) == begin) begin = lineStart;
    if (end < text.size() && text[end] == '\n') ++end;
    edited.erase(begin, end - begin);
  }
  if (edited == text) {
    std::multiset<std::string> actions;
    int ours = 0;
    if (!ReadActions(text, actions, ours)) return std::nullopt;
    // The parser may still see our id where the text search did not; then the result is nothing,
    // not a false "already removed".
    return ours == 0 ? std::optional<std::string>(text) : std::nullopt;
  }
  return Checked(text, edited, 0);
}

}  // namespace shell
