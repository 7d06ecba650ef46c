#include "EpubText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

#include "HtmlText.h"
#include "XmlNodes.h"
#include "ZipPackage.h"
#include "device/FilterPlugin.h"

namespace filters {
namespace {

// A book with more chapters, or more text to unpack in all, than this is
// refused: each chapter's own bound would otherwise add up without end.
constexpr size_t kMaxChapters = 20000;
constexpr uint64_t kMaxBookBytes = 512ull << 20;

// The first element named `local` anywhere below `n`, breadth first is not
// needed: these documents are shallow.
pugi::xml_node Find(const pugi::xml_node& n, std::string_view local) {
  return n.find_node([&](const pugi::xml_node& c) { return c.type() == pugi::node_element && LocalName(c) == local; });
}

// Fonts may be obfuscated so that they are not copied out of the book;
// that is no protection of the text. Anything else encrypted is.
bool ProtectedAgainstCopying(const ZipPackage& package) {
  if (package.Has("META-INF/rights.xml")) return true;
  std::string bytes;
  if (package.Read("META-INF/encryption.xml", bytes) != ZipPackage::Part::Read) return package.Has("META-INF/encryption.xml");
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(bytes.data(), bytes.size())) return true;  // cannot tell what is encrypted
  for (pugi::xml_node data = Root(doc).first_child(); data; data = data.next_sibling()) {
    if (data.type() != pugi::node_element) continue;
    const std::string_view algorithm = Child(data, "EncryptionMethod").attribute("Algorithm").as_string();
    if (algorithm != "http://www.idpf.org/2008/embedding" && algorithm != "http://ns.adobe.com/pdf/enc#RC")
      return true;
  }
  return false;
}

// A node's text with its runs of white space made one blank.
std::string NodeText(const pugi::xml_node& n) {
  struct Collect : pugi::xml_tree_walker {
    std::string text;
    bool blank = false;
    bool for_each(pugi::xml_node& c) override {
      if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) return true;
      for (const char* v = c.value(); *v; ++v) {
        if (*v == ' ' || *v == '\t' || *v == '\n' || *v == '\r') {
          blank = !text.empty();
        } else {
          if (blank) text += ' ';
          blank = false;
          text += *v;
        }
      }
      return true;
    }
  } collect;
  pugi::xml_node copy = n;
  copy.traverse(collect);
  return collect.text;
}

// The headings of the book's navigation document (the table of contents of
// EPUB 3, else the NCX of EPUB 2), by the part each leads to, in the
// navigation's order.
using NavHeadings = std::map<std::string, std::vector<std::string>>;

void AddHeading(NavHeadings& headings, const std::string& navPart, std::string_view href, std::string label) {
  const std::string target(href.substr(0, href.find('#')));
  if (target.empty() || label.empty()) return;
  const std::string part = ResolvePartName(navPart, target);
  if (!part.empty()) headings[part].push_back(std::move(label));
}

NavHeadings ReadNavigation(const ZipPackage& package, const pugi::xml_node& manifest, const pugi::xml_node& spine,
                           const std::string& packagePath) {
  NavHeadings headings;
  std::string navPart, ncxPart;
  const std::string_view ncxId = spine.attribute("toc").as_string();
  for (pugi::xml_node item = manifest.first_child(); item; item = item.next_sibling()) {
    if (LocalName(item) != "item") continue;
    const std::string properties = " " + std::string(item.attribute("properties").as_string()) + " ";
    if (navPart.empty() && properties.find(" nav ") != std::string::npos)
      navPart = ResolvePartName(packagePath, item.attribute("href").as_string());
    if (!ncxId.empty() && ncxId == item.attribute("id").as_string())
      ncxPart = ResolvePartName(packagePath, item.attribute("href").as_string());
  }
  std::string bytes;
  pugi::xml_document doc;
  if (!navPart.empty() && package.Read(navPart, bytes) == ZipPackage::Part::Read &&
      doc.load_buffer_inplace(bytes.data(), bytes.size())) {
    // The table of contents, not the landmarks or the list of pages.
    const pugi::xml_node toc = doc.find_node([](const pugi::xml_node& n) {
      if (n.type() != pugi::node_element || LocalName(n) != "nav") return false;
      for (const pugi::xml_attribute& a : n.attributes()) {
        const std::string_view name = a.name(), value = a.as_string();
        if ((name == "epub:type" || name == "role") && value.find("toc") != std::string_view::npos) return true;
      }
      return false;
    });
    if (toc) {
      struct Links : pugi::xml_tree_walker {
        NavHeadings* headings;
        const std::string* navPart;
        bool for_each(pugi::xml_node& n) override {
          if (n.type() == pugi::node_element && LocalName(n) == "a")
            AddHeading(*headings, *navPart, n.attribute("href").as_string(), NodeText(n));
          return true;
        }
      } links;
      links.headings = &headings;
      links.navPart = &navPart;
      pugi::xml_node walked = toc;
      walked.traverse(links);
      if (!headings.empty()) return headings;
    }
  }
  if (ncxPart.empty() || package.Read(ncxPart, bytes) != ZipPackage::Part::Read ||
      !doc.load_buffer_inplace(bytes.data(), bytes.size()))
    return headings;
  struct Points : pugi::xml_tree_walker {
    NavHeadings* headings;
    const std::string* ncxPart;
    bool for_each(pugi::xml_node& n) override {
      if (n.type() == pugi::node_element && LocalName(n) == "navPoint")
        AddHeading(*headings, *ncxPart, Child(n, "content").attribute("src").as_string(),
                   NodeText(Child(Child(n, "navLabel"), "text")));
      return true;
    }
  } points;
  points.headings = &headings;
  points.ncxPart = &ncxPart;
  doc.traverse(points);
  return headings;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The headings that lead to a chapter but that no line of its text begins
// with as a word of its own ("Chapter 1" begins "Chapter 1: The Mill", not
// "Chapter 10"; letters compared without regard to case): a heading set as
// a picture, a title only the navigation names. The lines are sorted once,
// so a long table of contents costs no more than a search for each heading.
std::vector<std::string> MissingHeadings(const std::vector<std::string>& headings, const std::string& chapterText) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < chapterText.size();) {
    size_t end = chapterText.find('\n', start);
    if (end == std::string::npos) end = chapterText.size();
    if (end > start) lines.push_back(Lower(std::string_view(chapterText).substr(start, end - start)));
    start = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  std::vector<std::string> missing;
  for (const std::string& heading : headings) {
    const std::string key = Lower(heading);
    bool found = false;
    // Lines that begin with the heading follow one another in sorted order;
    // a few are enough to see whether one has it as a word of its own.
    auto line = std::lower_bound(lines.begin(), lines.end(), key);
    for (int seen = 0; !found && seen < 64 && line != lines.end() && line->compare(0, key.size(), key) == 0;
         ++seen, ++line)
      found = line->size() == key.size() || !std::isalnum(static_cast<unsigned char>((*line)[key.size()]));
    if (!found) missing.push_back(heading);
  }
  return missing;
}

bool Refuse(int32_t& reason, int32_t why) {
  reason = why;
  return false;
}

bool ReadBook(const ZipPackage& package, TextBuilder& out, int32_t& reason) {
  if (ProtectedAgainstCopying(package)) return Refuse(reason, FILTER_REASON_DRM);
  std::string containerBytes;
  if (package.Read("META-INF/container.xml", containerBytes) != ZipPackage::Part::Read)
    return Refuse(reason, FILTER_REASON_DAMAGED);
  pugi::xml_document container;
  if (!container.load_buffer_inplace(containerBytes.data(), containerBytes.size()))
    return Refuse(reason, FILTER_REASON_DAMAGED);
  std::string packagePath;
  for (pugi::xml_node rootfile = Find(Root(container), "rootfile"); rootfile && packagePath.empty();
       rootfile = rootfile.next_sibling()) {
    const std::string_view type = rootfile.attribute("media-type").as_string();
    if (LocalName(rootfile) == "rootfile" && (type.empty() || type == "application/oebps-package+xml"))
      packagePath = ResolvePartName("", rootfile.attribute("full-path").as_string());
  }
  std::string opfBytes;
  switch (packagePath.empty() ? ZipPackage::Part::Missing : package.Read(packagePath, opfBytes)) {
    case ZipPackage::Part::Read: break;
    case ZipPackage::Part::TooBig: return Refuse(reason, FILTER_REASON_TOO_BIG);
    default: return Refuse(reason, FILTER_REASON_DAMAGED);
  }
  pugi::xml_document opf;
  if (!opf.load_buffer_inplace(opfBytes.data(), opfBytes.size(), pugi::parse_default | pugi::parse_ws_pcdata))
    return Refuse(reason, FILTER_REASON_DAMAGED);
  const pugi::xml_node root = Root(opf);
  const pugi::xml_node manifest = Child(root, "manifest"), spine = Child(root, "spine");
  if (LocalName(root) != "package" || !manifest || !spine) return Refuse(reason, FILTER_REASON_DAMAGED);

  struct Item {
    std::string part, type;
  };
  std::map<std::string, Item> items;
  for (pugi::xml_node item = manifest.first_child(); item; item = item.next_sibling())
    if (LocalName(item) == "item")
      items[item.attribute("id").as_string()] = {ResolvePartName(packagePath, item.attribute("href").as_string()),
                                                  item.attribute("media-type").as_string()};

  // The title opens the text.
  if (const pugi::xml_node title = Find(Child(root, "metadata"), "title")) {
    out.Words(title.child_value());
    out.ParagraphBreak();
  }
  const NavHeadings headings = ReadNavigation(package, manifest, spine, packagePath);
  size_t chapters = 0;
  uint64_t unpacked = 0;
  bool anyChapter = false;
  std::string page;
  for (pugi::xml_node ref = spine.first_child(); ref; ref = ref.next_sibling()) {
    if (LocalName(ref) != "itemref") continue;
    if (++chapters > kMaxChapters) return Refuse(reason, FILTER_REASON_TOO_BIG);
    const auto found = items.find(ref.attribute("idref").as_string());
    if (found == items.end() || found->second.part.empty()) continue;
    const std::string& type = found->second.type;
    if (type != "application/xhtml+xml" && type != "text/html") continue;  // pictures have no text
    switch (package.Read(found->second.part, page)) {
      case ZipPackage::Part::Read: break;
      case ZipPackage::Part::TooBig: return Refuse(reason, FILTER_REASON_TOO_BIG);
      case ZipPackage::Part::Missing: continue;  // a book's missing page is no reason to lose the rest
      case ZipPackage::Part::Damaged: return Refuse(reason, FILTER_REASON_DAMAGED);
    }
    unpacked += page.size();
    if (unpacked > kMaxBookBytes) return Refuse(reason, FILTER_REASON_TOO_BIG);
    out.ParagraphBreak();
    const auto headed = headings.find(found->second.part);
    if (headed == headings.end()) {
      if (HtmlToText(page, out)) anyChapter = true;
    } else {
      // Each heading the navigation leads here starts a line of its own, so
      // that section markers find the book's chapters.
      TextBuilder chapter(SIZE_MAX);
      if (HtmlToText(page, chapter)) anyChapter = true;
      for (const std::string& heading : MissingHeadings(headed->second, chapter.Text())) {
        out.Words(heading);
        out.ParagraphBreak();
      }
      out.Literal(chapter.Text());
    }
    out.ParagraphBreak();
  }
  if (!anyChapter) return Refuse(reason, FILTER_REASON_DAMAGED);
  return true;
}

}  // namespace

bool ReadEpubFile(const std::string& path, TextBuilder& out, int32_t& reason) {
  reason = FILTER_REASON_DAMAGED;
  ZipPackage package;
  if (!package.OpenFile(path)) return false;
  return ReadBook(package, out, reason);
}

bool EpubToText(const std::string& bytes, TextBuilder& out, int32_t& reason) {
  reason = FILTER_REASON_DAMAGED;
  ZipPackage package;
  if (!package.OpenBytes(bytes)) return false;
  return ReadBook(package, out, reason);
}

}  // namespace filters
