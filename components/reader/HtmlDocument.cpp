#include "HtmlDocument.h"

#include <cctype>
#include <fstream>
#include <set>

#include "BookFiles.h"

namespace reader {
namespace {
constexpr int kMaxHtmlNesting = 5000;
}  // namespace

HtmlDocument::~HtmlDocument() {
  if (output_) gumbo_destroy_output(&kGumboDefaultOptions, output_);
}

bool HtmlDocument::Load(const std::string& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "Cannot read " + path + ".";
    return false;
  }
  text_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (EstimateHtmlNesting(text_) > kMaxHtmlNesting) {
    error = path + " is nested too deeply to be a book's page.";
    return false;
  }
  output_ = gumbo_parse_with_options(&kGumboDefaultOptions, text_.data(), text_.size());
  if (!output_) {
    error = "Cannot parse " + path + ".";
    return false;
  }
  return true;
}

int EstimateHtmlNesting(const std::string& html) {
  static const std::set<std::string> kNotNesting = {
      "area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "param", "source",
      "track", "wbr", "p", "li", "dt", "dd", "tr", "td", "th", "option", "!--", "!doctype", "?xml"};
  int depth = 0, deepest = 0;
  size_t i = 0;
  while ((i = html.find('<', i)) != std::string::npos) {
    size_t end = html.find('>', i);
    if (end == std::string::npos) break;
    if (i + 1 < html.size() && html[i + 1] == '/') {
      if (depth > 0) --depth;
    } else if (html[end - 1] != '/') {
      size_t nameEnd = i + 1;
      while (nameEnd < end && !std::isspace(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
      std::string name = LowerAscii(html.substr(i + 1, nameEnd - i - 1));
      if (!kNotNesting.count(name) && name.compare(0, 3, "!--") != 0) deepest = std::max(deepest, ++depth);
    }
    i = end + 1;
  }
  return deepest;
}

}  // namespace reader
