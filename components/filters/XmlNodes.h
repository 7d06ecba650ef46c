#pragma once
// Looking through the XML of packaged documents (OpenDocument, EPUB) by
// local names: the same element comes with whatever prefix its file chose.
#include <string_view>

#include <pugixml.hpp>

namespace filters {

inline std::string_view LocalName(const pugi::xml_node& n) {
  std::string_view name = n.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The first child element of that local name; empty when there is none.
inline pugi::xml_node Child(const pugi::xml_node& n, std::string_view local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == local) return c;
  return {};
}

// The document's root element.
inline pugi::xml_node Root(const pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

}  // namespace filters
