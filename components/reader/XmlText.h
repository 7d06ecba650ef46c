#pragma once
// Small helpers for the XML files of a book (package, NCX, SMIL, DTBook):
// loading with a message that names the file, names without their prefix,
// and text with its white space collapsed.
#include <pugixml.hpp>

#include <string>

namespace reader {

// How deep the reader follows nested elements. Books nest a few dozen levels
// at most; deeper documents are hostile or broken, and following them would
// exhaust the stack.
constexpr int kMaxNesting = 200;

// Loads and parses an XML file. On failure `error` names the file and why.
bool LoadXmlFile(const std::string& path, pugi::xml_document& document, std::string& error,
                 bool keepBlankText = false);

// The element's name without a namespace prefix, in lower case.
std::string LocalName(const pugi::xml_node& node);
bool IsNamed(const pugi::xml_node& node, const char* lowerLocalName);

// An attribute looked up by its name without regard to case.
std::string AttributeValue(const pugi::xml_node& node, const char* lowerName);

// All text below the node, white space runs collapsed to one space, trimmed.
std::string CollapsedText(const pugi::xml_node& node);

// Collapses white space runs (including line ends, which would break the
// line-based files the reader writes) to one space and trims both ends.
std::string CollapseSpace(const std::string& text);

// Replaces the few HTML character entities that books use in XML files
// without declaring them.
std::string ReplaceHtmlEntities(const std::string& text);

}  // namespace reader
