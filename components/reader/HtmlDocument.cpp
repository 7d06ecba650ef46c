#include "HtmlDocument.h"

#include <cctype>
#include <set>
#include <unordered_map>
#include <vector>

#include "BookFiles.h"
#include "TextEncoding.h"
#include "XmlText.h"

namespace reader {
namespace {

// The walkers follow kMaxNesting levels; a little room for the wrappers.
constexpr int kMaxHtmlNesting = kMaxNesting + 56;
// A book's page of a few megabytes holds some hundred thousand elements.
constexpr size_t kMaxHtmlElements = 2'000'000;

const std::set<std::string> kVoid = {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr",
                                     "img", "input", "keygen", "link", "meta", "param", "source", "track", "wbr"};
// Closed by the parser when a sibling starts; they never pile up by themselves.
const std::set<std::string> kClosedBySibling = {"p", "li", "dt", "dd", "tr", "td", "th", "option", "optgroup"};
// Their content is text up to their end tag.
const std::set<std::string> kRawText = {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                                        "noframes"};
// End tags of these close what is open inside them; other end tags stop at them.
const std::set<std::string> kSpecial = {
    "address", "article", "aside", "blockquote", "body", "center", "details", "dir", "div", "dl", "fieldset",
    "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup", "html",
    "listing", "main", "menu", "nav", "ol", "pre", "section", "summary", "ul", "table", "caption", "td", "th",
    "applet", "marquee", "object", "template", "select", "button"};
// The parser does not look for an end tag's element past these.
const std::set<std::string> kScopeLimit = {"table", "caption", "td", "th", "applet", "marquee", "object", "template",
                                           "html"};

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == ':' || c == '_'; }

// The end of the tag that starts at `lt`: its ">" (quotes of attribute
// values honoured), or npos.
size_t TagEnd(const std::string& html, size_t lt) {
  char quote = 0;
  char previous = 0;
  for (size_t j = lt + 1; j < html.size(); ++j) {
    const char c = html[j];
    if (quote) {
      if (c == quote) quote = 0;
    } else if ((c == '"' || c == '\'') && previous == '=') {
      quote = c;
    } else if (c == '>') {
      return j;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) previous = c;
  }
  return std::string::npos;
}

class OpenElements {
 public:
  void Push(const std::string& name) {
    stack_.push_back(name);
    ++count_[name];
  }
  int Depth() const { return static_cast<int>(stack_.size()); }

  // Closes as the parser would for the end tag of `name`, or nothing. The
  // search stops at the first element the parser would stop at, so the
  // work is bounded by the depth, itself bounded.
  void Close(const std::string& name) {
    auto found = count_.find(name);
    if (found == count_.end() || found->second == 0) return;  // never opened: ignored
    const bool special = kSpecial.count(name) != 0;
    size_t at = stack_.size();
    while (at > 0) {
      const std::string& open = stack_[at - 1];
      if (open == name) break;
      if (special ? kScopeLimit.count(open) != 0 : kSpecial.count(open) != 0) return;
      --at;
    }
    if (at == 0) return;
    while (stack_.size() >= at) {
      --count_[stack_.back()];
      stack_.pop_back();
    }
  }

 private:
  std::vector<std::string> stack_;
  std::unordered_map<std::string, size_t> count_;
};

}  // namespace

HtmlDocument::~HtmlDocument() {
  if (output_) gumbo_destroy_output(&kGumboDefaultOptions, output_);
}

bool HtmlDocument::Load(const std::string& path, std::string& error) {
  std::string text;
  if (!ReadBookFile(path, true, text, error)) return false;
  const HtmlShape shape = ScanHtml(text, text_, kMaxHtmlNesting);
  if (shape.elements > kMaxHtmlElements) {
    error = path + " holds more elements than any book's page (" + std::to_string(shape.elements) + ").";
    return false;
  }
  if (shape.deepest > kMaxHtmlNesting) {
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

HtmlShape ScanHtml(const std::string& html, std::string& parsed, int stopDeeperThan) {
  HtmlShape shape;
  OpenElements open;
  parsed.clear();
  parsed.reserve(html.size() + html.size() / 16);
  size_t i = 0;
  while (i < html.size()) {
    const size_t lt = html.find('<', i);
    if (lt == std::string::npos || lt + 1 >= html.size()) {
      parsed.append(html, i, std::string::npos);
      break;
    }
    parsed.append(html, i, lt - i);
    if (html.compare(lt, 4, "<!--") == 0) {
      const size_t end = html.find("-->", lt + 4);
      const size_t stop = end == std::string::npos ? html.size() : end + 3;
      parsed.append(html, lt, stop - lt);
      i = stop;
      continue;
    }
    const char next = html[lt + 1];
    const bool endTag = next == '/';
    if (!endTag && !std::isalpha(static_cast<unsigned char>(next)) && next != '!' && next != '?') {
      parsed += '<';  // text, not a tag
      i = lt + 1;
      continue;
    }
    const size_t gt = TagEnd(html, lt);
    if (gt == std::string::npos) {
      parsed.append(html, lt, std::string::npos);
      break;
    }
    i = gt + 1;
    if (next == '!' || next == '?') {
      parsed.append(html, lt, i - lt);
      continue;
    }
    size_t nameEnd = lt + (endTag ? 2 : 1);
    while (nameEnd < gt && IsNameChar(html[nameEnd])) ++nameEnd;
    const std::string name = LowerAscii(html.substr(lt + (endTag ? 2 : 1), nameEnd - lt - (endTag ? 2 : 1)));
    if (endTag) {
      open.Close(name);
      parsed.append(html, lt, i - lt);
      continue;
    }
    ++shape.elements;
    // "<a href=x/>" is a link to "x/", not an empty element.
    const char before = html[gt - 2];
    const bool selfClosed = html[gt - 1] == '/' && (gt - 1 == nameEnd || before == '"' || before == '\'' ||
                                                    std::isspace(static_cast<unsigned char>(before)));
    if (kVoid.count(name)) {
      parsed.append(html, lt, i - lt);
    } else if (selfClosed) {
      parsed.append(html, lt, gt - 1 - lt);
      parsed += "></" + name + ">";
    } else if (kRawText.count(name)) {
      // Its text is no markup: carried over as it is up to its end tag.
      size_t close = i;
      while ((close = html.find("</", close)) != std::string::npos &&
             LowerAscii(html.substr(close + 2, name.size())) != name)
        close += 2;
      const size_t stop = close == std::string::npos ? html.size() : close;
      parsed.append(html, lt, stop - lt);
      i = stop;
    } else {
      parsed.append(html, lt, i - lt);
      if (!kClosedBySibling.count(name)) {
        open.Push(name);
        shape.deepest = std::max(shape.deepest, open.Depth());
        // Refused anyway; and going on could make each end tag search deep.
        if (shape.deepest > stopDeeperThan) break;
      }
    }
  }
  return shape;
}

}  // namespace reader
