/*
 * Parses a book's XML into a pugixml tree and reads names, attributes and text from it without
 * regard to prefixes or letter case. A file is read by ReadBookFile, then parsed as UTF-8 whatever
 * encoding it declares. Text takes three steps: it is gathered from the subtree, its HTML entities
 * are replaced, and its white space is collapsed. The functions share no mutable state.
 */
#include "XmlText.h"

#include <strings.h>

#include <cstring>

#include "BookFiles.h"
#include "TextEncoding.h"

namespace reader {

bool LoadXmlFile(const std::string& path, pugi::xml_document& document, std::string& error,
                 bool keepBlankText) {
  // Converted to UTF-8 first: pugixml knows neither windows-1252 nor most
  // other sets an older book may declare.
  std::string text;
  if (!ReadBookFile(path, false, text, error)) return false;
  unsigned options = pugi::parse_default;
  if (keepBlankText) options |= pugi::parse_ws_pcdata;
  pugi::xml_parse_result result = document.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (result) return true;
  // The offset counts bytes of the converted text, so it can differ from the position in the file
  // on disk.
  error = path + " is not well-formed XML (" + result.description() + " at byte " + std::to_string(result.offset) +
          ").";
  return false;
}

std::string LocalName(const pugi::xml_node& node) {
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return LowerAscii(colon ? colon + 1 : name);
}

bool IsNamed(const pugi::xml_node& node, const char* lowerLocalName) {
  if (node.type() != pugi::node_element) return false;
  const char* name = node.name();
  const char* colon = std::strrchr(name, ':');
  return strcasecmp(colon ? colon + 1 : name, lowerLocalName) == 0;
}

std::string AttributeValue(const pugi::xml_node& node, const char* lowerName) {
  for (pugi::xml_attribute attribute : node.attributes()) {
    if (strcasecmp(attribute.name(), lowerName) == 0) return attribute.value();
  }
  return {};
}

namespace {
// Gathers text in document order. Text nested deeper than kMaxNesting is left out without an
// error, which bounds the recursion.
void AppendText(const pugi::xml_node& node, std::string& out, int depth = 0) {
  if (depth > kMaxNesting) return;
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      out += child.value();
    } else if (child.type() == pugi::node_element) {
      out += ' ';  // element boundaries separate words (<br/>, list items)
      AppendText(child, out, depth + 1);
    }
  }
}
}  // namespace

std::string CollapsedText(const pugi::xml_node& node) {
  std::string raw;
  AppendText(node, raw);
  // The no-break space that replaces &nbsp; survives the collapse, as its two bytes are not among
  // those CollapseSpace tests for.
  return CollapseSpace(ReplaceHtmlEntities(raw));
}

std::string CollapseSpace(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (char c : text) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      // A space is owed only once there is output, and is written only before a further character,
      // which trims both ends: " a \n b " becomes "a b".
      pendingSpace = !out.empty();
    } else {
      if (pendingSpace) out += ' ';
      pendingSpace = false;
      out += c;
    }
  }
  return out;
}

std::string ReplaceHtmlEntities(const std::string& text) {
  if (text.find('&') == std::string::npos) return text;
  static const struct { const char* entity; const char* utf8; } kEntities[] = {
      {"&nbsp;", "\xC2\xA0"}, {"&mdash;", "\xE2\x80\x94"}, {"&ndash;", "\xE2\x80\x93"},
      {"&hellip;", "\xE2\x80\xA6"}, {"&lsquo;", "\xE2\x80\x98"}, {"&rsquo;", "\xE2\x80\x99"},
      {"&ldquo;", "\xE2\x80\x9C"}, {"&rdquo;", "\xE2\x80\x9D"}, {"&copy;", "\xC2\xA9"}};
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto& e : kEntities) {
        size_t length = std::strlen(e.entity);
        if (text.compare(i, length, e.entity) == 0) {
          out += e.utf8;
          // The loop's own ++i takes the last step: for "&nbsp;" at 0, i becomes 5 here and then
          // 6.
          i += length - 1;
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i];
  }
  return out;
}

}  // namespace reader
