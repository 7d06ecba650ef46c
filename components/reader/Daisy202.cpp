// DAISY 2.02: the navigation control centre ncc.html lists the headings (the
// navigation points) and page numbers, each linking to a SMIL element; the
// SMIL files in the order of their first link are the reading order.
#include <set>
#include <sstream>

#include "BookFiles.h"
#include "BookLoader.h"
#include "HtmlDocument.h"
#include "XmlText.h"

namespace reader {
namespace {

// Reads the element part of the node's union, so the node must be an element. A missing attribute
// and an empty one both come back as an empty string.
std::string Attribute(const GumboNode* node, const char* name) {
  const GumboAttribute* attribute = gumbo_get_attribute(&node->v.element.attributes, name);
  return attribute ? attribute->value : std::string();
}

// The attribute is lower-cased before it is split at white space, so `wanted` has to be given in
// lower case: "Title intro" matches "title" but not "titl".
bool HasClass(const GumboNode* node, const char* wanted) {
  std::istringstream classes(LowerAscii(Attribute(node, "class")));
  std::string one;
  while (classes >> one)
    if (one == wanted) return true;
  return false;
}

// Gathers text depth first; text nested deeper than kMaxNesting is left out.
void AppendText(const GumboNode* node, std::string& out, int depth = 0) {
  if (depth > kMaxNesting) return;
  if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
    out += node->v.text.text;
  } else if (node->type == GUMBO_NODE_ELEMENT) {
    // Keeps words apart that only an element separates: "One", a line break element, "Two" gives
    // "One Two". TextOf collapses the surplus spaces.
    out += ' ';
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) AppendText(static_cast<const GumboNode*>(children.data[i]), out, depth + 1);
  }
}

std::string TextOf(const GumboNode* node) {
  std::string raw;
  AppendText(node, raw);
  return CollapseSpace(raw);
}

// Searches depth first, the node itself included, so the earliest link in document order wins.
// Anchors without an href, which only mark a place, are passed over.
const GumboNode* FirstLink(const GumboNode* node, int depth = 0) {
  if (node->type != GUMBO_NODE_ELEMENT || depth > kMaxNesting) return nullptr;
  if (node->v.element.tag == GUMBO_TAG_A && !Attribute(node, "href").empty()) return node;
  const GumboVector& children = node->v.element.children;
  for (unsigned i = 0; i < children.length; ++i)
    if (const GumboNode* found = FirstLink(static_cast<const GumboNode*>(children.data[i]), depth + 1)) return found;
  return nullptr;
}

// One walk in document order fills the book's points, pages and SMIL list, so their order is that
// of the links in the file. The book is held by reference and must outlive the reader.
class NccReader {
 public:
  NccReader(Book& book, std::string& error) : book_(book), error_(error) {}

  bool Walk(const GumboNode* node, int depth = 0) {
    if (node->type != GUMBO_NODE_ELEMENT || depth > kMaxNesting) return true;
    GumboTag tag = node->v.element.tag;
    if (tag == GUMBO_TAG_META) {
      std::string name = LowerAscii(Attribute(node, "name"));
      std::string content = CollapseSpace(Attribute(node, "content"));
      // The first value that is not empty wins; an empty meta element leaves the field open for a
      // later one.
      if (name == "dc:identifier" && book_.identifier.empty()) book_.identifier = content;
      else if (name == "dc:title" && book_.title.empty()) book_.title = content;
      return true;
    }
    if (tag == GUMBO_TAG_TITLE) {
      htmlTitle_ = TextOf(node);
      return true;
    }
    // Relies on gumbo numbering H1 to H6 consecutively. Heading deals with the whole element, so
    // the walk does not go down into it.
    if (tag >= GUMBO_TAG_H1 && tag <= GUMBO_TAG_H6) return Heading(node);
    // Other kinds of page spans are not noted as pages; they fall through to the general descent,
    // which still records the SMIL files they link to.
    if (tag == GUMBO_TAG_SPAN && HasClass(node, "page-normal")) {
      NotePage(book_, TextOf(node));
      if (const GumboNode* link = FirstLink(node)) NoteSmil(Attribute(link, "href"));
      return true;
    }
    // Links outside headings and pages make no navigation point, but their SMIL file still takes
    // its place in the reading order.
    if (tag == GUMBO_TAG_A) NoteSmil(Attribute(node, "href"));
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i)
      if (!Walk(static_cast<const GumboNode*>(children.data[i]), depth + 1)) return false;
    return true;
  }

  const std::string& HtmlTitle() const { return htmlTitle_; }
  const std::string& HeadingTitle() const { return headingTitle_; }

 private:
  bool Heading(const GumboNode* node) {
    const GumboNode* link = FirstLink(node);
    if (!link) return true;  // a heading without a link cannot be reached
    std::string smil = NoteSmil(Attribute(link, "href"));
    if (smil.empty()) return true;
    NavTarget target;
    target.label = TextOf(node);
    target.smilRef = smil;
    // The first heading kept supplies the title reference and label. A later heading of class
    // "title" only fills what is still empty, for example when the first one had no text.
    if (book_.points.empty() || HasClass(node, "title")) {
      if (book_.titleRef.empty()) book_.titleRef = smil;
      if (headingTitle_.empty()) headingTitle_ = target.label;
    }
    book_.points.push_back(std::move(target));
    return true;
  }

  // Records the SMIL file of a link in reading order; returns "path#fragment".
  std::string NoteSmil(const std::string& href) {
    if (href.empty()) return {};
    Reference ref = ResolveReference(book_.folder, book_.entryFile, href);
    if (ref.path.empty()) return {};
    std::string lower = LowerAscii(ref.path);
    // The length test keeps size() - 5 from wrapping below zero. An empty result tells Heading
    // that the link is no SMIL reference.
    if (lower.size() < 5 || lower.compare(lower.size() - 5, 5, ".smil") != 0) return {};
    // The name found on disk replaces the linked one, so that points, SMIL list and `seen_` all
    // use one spelling. A file not found keeps its linked name, which LoadDaisy202 needs for its
    // message.
    std::string existing = FindExistingFile(ref.path);
    std::string path = existing.empty() ? ref.path : existing;
    // Links to a.smil, b.smil and a.smil again list a.smil and b.smil once each, in that order.
    if (seen_.insert(path).second) book_.smilFiles.push_back(path);
    return path + "#" + ref.fragment;
  }

  Book& book_;
  std::string& error_;
  std::set<std::string> seen_;
  std::string htmlTitle_;
  std::string headingTitle_;
};

}  // namespace

bool LoadDaisy202(const std::string& nccPath, Book& book, std::string& error) {
  book.format = BookFormat::Daisy202;
  book.entryFile = nccPath;
  book.folder = FolderOf(nccPath);
  HtmlDocument document;
  if (!document.Load(nccPath, error)) return false;
  if (document.Blank()) {
    error = nccPath + " is empty.";
    return false;
  }
  NccReader reader(book, error);
  bool ok = reader.Walk(document.Root());
  // Has to follow the walk, which may have found dc:title. Without one the heading's text is
  // taken, and the HTML title only when that is empty too.
  if (book.title.empty()) book.title = !reader.HeadingTitle().empty() ? reader.HeadingTitle() : reader.HtmlTitle();
  for (const std::string& smil : book.smilFiles) {
    if (FindExistingFile(smil).empty()) {
      error = "The SMIL file " + smil + " is missing.";
      return false;
    }
  }
  return ok;
}

}  // namespace reader
