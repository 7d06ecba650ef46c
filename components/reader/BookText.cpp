/*
 * Flattens a book's text documents into lines of plain text and notes at which byte offset the
 * elements with an id begin. ExtractText passes one LineBuilder through the documents;
 * ReadDocument picks the HTML or XML parser, and the matching walker feeds text and anchors to the
 * builder. Inline text gathers in the builder until a block boundary flushes it as one line. When
 * the line limit is reached the builder marks the result as cut, and the walkers stop at their
 * next check.
 */
#include "BookText.h"

#include <gumbo.h>

#include <set>
#include <sstream>

#include "BookFiles.h"
#include "HtmlDocument.h"
#include "XmlText.h"

namespace reader {
namespace {

// Block elements stand on lines of their own, Inline ones run on within a line, Skip drops the
// element with its content, Break becomes a space and Page becomes a "Page ..." line.
enum class Kind { Block, Inline, Skip, Break, Page };

Kind KindOf(const std::string& name) {
  static const std::set<std::string> kInline = {
      "a", "abbr", "acronym", "b", "bdo", "big", "cite", "code", "dfn", "em", "font", "i", "kbd",
      "q", "s", "samp", "small", "span", "strike", "strong", "sub", "sup", "tt", "u", "var",
      "sent", "w", "noteref", "annoref", "lic", "linenum", "dfn"};
  static const std::set<std::string> kSkip = {"head", "script", "style", "meta", "link", "img", "object", "noscript"};
  if (name == "pagenum") return Kind::Page;
  if (name == "br") return Kind::Break;
  if (kInline.count(name)) return Kind::Inline;
  if (kSkip.count(name)) return Kind::Skip;
  // Unknown names count as blocks, so text in unexpected elements is kept and merely gets its own
  // line.
  return Kind::Block;
}

class LineBuilder {
 public:
  LineBuilder(BookText& out, size_t maxLines) : out_(out), maxLines_(maxLines) {}

  void Add(const char* text) { pending_ += text; }
  void Flush() {
    std::string line = CollapseSpace(pending_);
    pending_.clear();
    Emit(line);
  }
  // Empty lines are dropped, so the nested flushes of the walkers leave no blank lines behind.
  void Emit(const std::string& line) {
    if (line.empty() || Full()) return;
    out_.text += line;
    out_.text += '\n';
    ++out_.lines;
    // A maxLines of 0 means no limit. With 2, the second line sets the flag and later ones are
    // ignored.
    if (maxLines_ && out_.lines >= maxLines_) out_.cut = true;
  }
  // Text before the page mark is flushed first, so the mark comes after it and on its own line.
  void Page(const std::string& number) {
    Flush();
    if (!number.empty()) Emit("Page " + number);
  }
  // The offset is where the next line will begin. For an inline element in mid-paragraph that is
  // the start of the paragraph's line, as the pending text is not yet written.
  void Anchor(const std::string& file, const std::string& id) {
    if (!id.empty()) out_.anchors.emplace(file + "#" + id, out_.text.size());
  }
  // The key has an empty fragment, for references to the file as a whole.
  void FileStart(const std::string& file) { out_.anchors.emplace(file + "#", out_.text.size()); }
  bool Full() const { return out_.cut; }

 private:
  BookText& out_;
  size_t maxLines_;
  std::string pending_;
};

// DTBook and other XML text documents.
void WalkXml(const pugi::xml_node& node, const std::string& file, LineBuilder& lines, int depth = 0) {
  // Bounds the recursion; text nested deeper than the limit is left out.
  if (depth > kMaxNesting) return;
  for (pugi::xml_node child : node.children()) {
    if (lines.Full()) return;
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      // pugixml resolves only XML's own entities and numeric references, so named HTML ones are
      // replaced here.
      lines.Add(ReplaceHtmlEntities(child.value()).c_str());
      continue;
    }
    if (child.type() != pugi::node_element) continue;
    Kind kind = KindOf(LocalName(child));
    if (kind == Kind::Skip) continue;
    if (kind == Kind::Break) {
      // Keeps the words on both sides of a line break apart without ending the line.
      lines.Add(" ");
      continue;
    }
    // The flush has to come before the anchor: it writes out the preceding text, so the anchor's
    // offset is the start of this element's own line.
    if (kind != Kind::Inline) lines.Flush();
    lines.Anchor(file, AttributeValue(child, "id"));
    if (kind == Kind::Page) {
      lines.Page(CollapsedText(child));
      continue;
    }
    WalkXml(child, file, lines, depth + 1);
    if (kind != Kind::Inline) lines.Flush();
  }
}

// HTML text documents (DAISY 2.02 content and ncc.html).
std::string GumboAttribute(const GumboNode* node, const char* name) {
  // The leading "::" is needed because this function hides Gumbo's struct of the same name.
  const ::GumboAttribute* attribute = gumbo_get_attribute(&node->v.element.attributes, name);
  return attribute ? attribute->value : std::string();
}

std::string GumboText(const GumboNode* node, int depth = 0) {
  if (depth > kMaxNesting) return {};
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA)
    return node->v.text.text;
  if (node->type != GUMBO_NODE_ELEMENT) return {};
  std::string text;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i) text += GumboText(static_cast<const GumboNode*>(children.data[i]), depth + 1);
  return text;
}

// Needs an element node. The class attribute is split at blanks and compared in lower case, so
// "note Page-Front" is a page mark too.
bool IsPageSpan(const GumboNode* node) {
  if (node->v.element.tag != GUMBO_TAG_SPAN) return false;
  std::istringstream classes(LowerAscii(GumboAttribute(node, "class")));
  std::string one;
  while (classes >> one)
    if (one == "page-normal" || one == "page-front" || one == "page-special") return true;
  return false;
}

// Follows the same steps as WalkXml, but adds text as it is, since Gumbo has already decoded the
// entities.
void WalkHtml(const GumboNode* node, const std::string& file, LineBuilder& lines, int depth = 0) {
  if (depth > kMaxNesting) return;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length && !lines.Full(); ++i) {
    const GumboNode* child = static_cast<const GumboNode*>(children.data[i]);
    if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE || child->type == GUMBO_NODE_CDATA) {
      lines.Add(child->v.text.text);
      continue;
    }
    if (child->type != GUMBO_NODE_ELEMENT) continue;
    Kind kind = IsPageSpan(child) ? Kind::Page : KindOf(gumbo_normalized_tagname(child->v.element.tag));
    if (kind == Kind::Skip) continue;
    if (kind == Kind::Break) {
      lines.Add(" ");
      continue;
    }
    if (kind != Kind::Inline) lines.Flush();
    lines.Anchor(file, GumboAttribute(child, "id"));
    if (kind == Kind::Page) {
      lines.Page(CollapseSpace(GumboText(child)));
      continue;
    }
    WalkHtml(child, file, lines, depth + 1);
    if (kind != Kind::Inline) lines.Flush();
  }
}

const GumboNode* FindBody(const GumboNode* node, int depth = 0) {
  if (node->type != GUMBO_NODE_ELEMENT || depth > kMaxNesting) return nullptr;
  if (node->v.element.tag == GUMBO_TAG_BODY) return node;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i)
    if (const GumboNode* body = FindBody(static_cast<const GumboNode*>(children.data[i]), depth + 1)) return body;
  return nullptr;
}

bool IsHtml(const std::string& path) {
  std::string lower = LowerAscii(path);
  // ".xhtml" needs its own entry, as it does not end in ".html" with the dot.
  for (const char* ext : {".html", ".htm", ".xhtml"}) {
    size_t n = std::char_traits<char>::length(ext);
    if (lower.size() >= n && lower.compare(lower.size() - n, n, ext) == 0) return true;
  }
  return false;
}

bool ReadDocument(const std::string& path, LineBuilder& lines, std::string& error) {
  lines.FileStart(path);
  if (IsHtml(path)) {
    HtmlDocument document;
    if (!document.Load(path, error)) return false;
    if (const GumboNode* body = FindBody(document.Root())) WalkHtml(body, path, lines);
    // Writes text that stands directly in the body after its last block, and keeps it from running
    // into the next document.
    lines.Flush();
    return true;
  }
  pugi::xml_document document;
  if (!LoadXmlFile(path, document, error, true)) return false;
  pugi::xml_node root = document.document_element();
  // Starts at the "book" or "body" child when the root has one, the last if there are several, and
  // otherwise at the root itself.
  pugi::xml_node start = root;
  for (pugi::xml_node child : root.children())
    if (IsNamed(child, "book") || IsNamed(child, "body")) start = child;
  WalkXml(start, path, lines);
  lines.Flush();
  return true;
}

}  // namespace

// Clears `result` first. When a document cannot be read the call fails at once, and the text
// gathered up to then stays in `result`.
bool ExtractText(const Book& book, const Timeline& timeline, size_t maxLines, BookText& result,
                 std::string& error) {
  result = BookText();
  LineBuilder lines(result, maxLines);
  const std::vector<std::string>& files = !timeline.textFiles.empty() ? timeline.textFiles : book.extraContentFiles;
  for (const std::string& file : files) {
    if (lines.Full()) break;
    if (!ReadDocument(file, lines, error)) return false;
  }
  // Without any text document the navigation labels stand in for the text, one per line, under the
  // same line limit and without anchors.
  if (files.empty()) {
    for (const NavTarget& point : book.points) lines.Emit(point.label);
  }
  return true;
}

}  // namespace reader
