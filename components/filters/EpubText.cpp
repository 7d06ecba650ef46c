#include "EpubText.h"

#include <map>
#include <pugixml.hpp>
#include <string_view>

#include "HtmlText.h"
#include "ZipPackage.h"
#include "device/FilterPlugin.h"

namespace filters {
namespace {

// A book with more chapters, or more text to unpack in all, than this is
// refused: each chapter's own bound would otherwise add up without end.
constexpr size_t kMaxChapters = 20000;
constexpr uint64_t kMaxBookBytes = 512ull << 20;

std::string_view LocalName(const pugi::xml_node& n) {
  std::string_view name = n.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

pugi::xml_node Child(const pugi::xml_node& n, std::string_view local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == local) return c;
  return {};
}

pugi::xml_node Root(const pugi::xml_document& doc) {
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
    if (n.type() == pugi::node_element) return n;
  return {};
}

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
    if (HtmlToText(page, out)) anyChapter = true;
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
