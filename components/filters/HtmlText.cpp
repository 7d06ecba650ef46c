#include "HtmlText.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <libxml/HTMLparser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <string_view>
#include <vector>

#include "ListNumbers.h"
#include "PlainText.h"

namespace filters {
namespace {

bool NameIs(const xmlNode* n, const char* name) {
  return n->name && xmlStrcasecmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

bool AnyOf(const xmlNode* n, std::initializer_list<const char*> names) {
  for (const char* name : names)
    if (NameIs(n, name)) return true;
  return false;
}

// Whether the page says what its encoding is: a <meta charset> or an
// http-equiv content type near the start (libxml2 then switches to it).
bool DeclaresCharset(const std::string& bytes) {
  std::string head = bytes.substr(0, 4096);
  for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return head.find("charset") != std::string::npos || head.find("encoding=") != std::string::npos;
}

// Elements nested deeper than this make the page refused, never cut: old
// pages that leave hundreds of <font> tags open stay well inside it, and the
// tree of a hostile page stays small.
constexpr int kMaxDepth = 4096;

// libxml2 stops at depth 256 and at text runs of 10,000,000 bytes unless it
// is told that large input is expected, and then it has no depth limit: the
// parse is stopped here at kMaxDepth instead, and the page refused.
struct DepthGuard {
  startElementSAXFunc start = nullptr;
  bool tooDeep = false;
};

void GuardedStartElement(void* user, const xmlChar* name, const xmlChar** attributes) {
  auto* ctxt = static_cast<htmlParserCtxtPtr>(user);
  auto* guard = static_cast<DepthGuard*>(ctxt->_private);
  if (ctxt->nodeNr >= kMaxDepth) {
    guard->tooDeep = true;
    xmlStopParser(ctxt);
    return;
  }
  guard->start(user, name, attributes);
}

class Walker {
 public:
  Walker(TextBuilder& out, const HtmlOptions& options) : out_(out), options_(options) {}

  void Walk(const xmlNode* node, int depth) {
    for (const xmlNode* n = node; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        const char* text = reinterpret_cast<const char*>(n->content);
        if (!text) continue;
        if (!pendingLabel_.empty() && std::strspn(text, " \t\r\n\f") < std::strlen(text)) {
          out_.Words(pendingLabel_);
          out_.Blank();
          pendingLabel_.clear();
        }
        if (pre_ > 0) out_.Literal(text);
        else out_.Words(text);
        continue;
      }
      if (n->type != XML_ELEMENT_NODE) continue;  // comments, processing instructions
      if (AnyOf(n, {"script", "style", "head", "noscript", "template", "title", "object", "iframe", "svg", "math"}))
        continue;
      if (NameIs(n, "br")) {
        if (options_.breakEndsParagraph) out_.ParagraphBreak();
        else out_.LineBreak();
        continue;
      }
      if (AnyOf(n, {"td", "th"})) out_.Tab();
      const bool paragraph = AnyOf(n, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "li", "tr", "table", "ul", "ol",
                                       "dl", "dt", "dd", "blockquote", "pre", "div", "section", "article",
                                       "header", "footer", "nav", "aside", "main", "address", "figure",
                                       "figcaption", "caption", "hr", "form", "fieldset", "legend", "center"});
      if (paragraph) out_.ParagraphBreak();
      const bool list = AnyOf(n, {"ol", "ul", "menu", "dir"});
      if (list) lists_.push_back(ListOf(n));
      if (NameIs(n, "li")) ListLabel(n);
      const bool pre = NameIs(n, "pre") || NameIs(n, "textarea") || NameIs(n, "listing");
      if (pre) ++pre_;
      // The parse keeps the depth below kMaxDepth; this guards the walk all the same.
      if (depth > kMaxDepth) {
        tooDeep_ = true;
        return;
      }
      Walk(n->children, depth + 1);
      if (pre) --pre_;
      if (list) lists_.pop_back();
      if (NameIs(n, "li")) pendingLabel_.clear();  // an item without text
      if (paragraph) out_.ParagraphBreak();
    }
  }

 private:
  // An open list: its items' numbering and the next item's number.
  struct List {
    ListNumbering numbering = ListNumbering::None;
    long next = 1;
  };

  static std::string Attribute(const xmlNode* n, const char* name) {
    xmlChar* value = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string text = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
  }

  static bool Number(const std::string& text, long& n) {
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    n = std::strtol(text.c_str(), &end, 10);
    return end && *end == '\0';
  }

  // An ordered list counts from its start in the numbering its type asks
  // for; other lists have bullets, which are not read out.
  static List ListOf(const xmlNode* n) {
    List list;
    if (!NameIs(n, "ol")) return list;
    const std::string type = Attribute(n, "type");
    list.numbering = type == "a"   ? ListNumbering::LowerLetter
                     : type == "A" ? ListNumbering::UpperLetter
                     : type == "i" ? ListNumbering::LowerRoman
                     : type == "I" ? ListNumbering::UpperRoman
                                   : ListNumbering::Decimal;
    long start = 1;
    if (Number(Attribute(n, "start"), start)) list.next = start;
    return list;
  }

  // An item of an ordered list begins with its number, as a browser shows
  // it ("b."), written before the item's first text.
  void ListLabel(const xmlNode* item) {
    if (lists_.empty() || lists_.back().numbering == ListNumbering::None) return;
    List& list = lists_.back();
    long value = 0;
    if (Number(Attribute(item, "value"), value)) list.next = value;
    pendingLabel_ = ListNumber(list.next, list.numbering, LettersPastZ::Count) + ".";
    if (list.next < LONG_MAX) ++list.next;
  }

  TextBuilder& out_;
  const HtmlOptions& options_;
  int pre_ = 0;
  std::vector<List> lists_;
  std::string pendingLabel_;

 public:
  bool tooDeep_ = false;
};

}  // namespace

bool HtmlToText(const std::string& bytes, TextBuilder& out, const HtmlOptions& options) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
  // Without a declaration libxml2 would take bytes that are not UTF-8 for
  // Latin-1; the same detection as for plain text does better.
  const char* encoding = nullptr;
  std::string guessed;
  if (!DeclaresCharset(bytes)) {
    Charset charset = DetectCharset(bytes.data(), bytes.size() < (1u << 20) ? bytes.size() : (1u << 20));
    if (charset.markBytes == 0) {
      guessed = charset.name;
      encoding = guessed.c_str();
    }
  }
  const int parseOptions = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
  htmlParserCtxtPtr ctxt = htmlCreateMemoryParserCtxt(bytes.data(), static_cast<int>(bytes.size()));
  if (!ctxt) return false;
  htmlCtxtUseOptions(ctxt, parseOptions);
  ctxt->options |= XML_PARSE_HUGE;  // whole text runs; the depth is guarded below
  DepthGuard guard;
  guard.start = ctxt->sax->startElement;
  ctxt->_private = &guard;
  ctxt->sax->startElement = GuardedStartElement;
  if (encoding) {
    if (xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding)) xmlSwitchToEncoding(ctxt, handler);
  }
  htmlParseDocument(ctxt);
  // A parse that stopped early (too deep, out of memory) would give only the
  // page's beginning: refused instead, never a shortened text.
  const bool whole = !guard.tooDeep && !ctxt->disableSAX;
  htmlDocPtr doc = ctxt->myDoc;
  ctxt->myDoc = nullptr;
  const xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
  bool read = whole && root != nullptr;
  if (read) {
    Walker walker(out, options);
    walker.Walk(root, 0);
    read = !walker.tooDeep_;
  }
  // The document may share the parser's dictionary: it goes first.
  if (doc) xmlFreeDoc(doc);
  htmlFreeParserCtxt(ctxt);
  return read;
}

}  // namespace filters
