// DAISY 3: the package file (.opf) names the identifier, the title, the NCX
// and, in its spine, the SMIL files in reading order; the NCX lists the
// navigation points (navMap), the pages (pageList) and the title audio.
#include <map>

#include "BookFiles.h"
#include "BookLoader.h"
#include "Timeline.h"
#include "XmlText.h"

namespace reader {
namespace {

// One file of the package, its path already resolved and its media type in lower case for the
// comparisons below.
struct ManifestItem {
  std::string path;
  std::string mediaType;
};

// Gives a null node when there is no such child. pugixml lets a null node be asked for children,
// so calls can be nested without a test between them. Names are passed in lower case: navLabel is
// asked for as "navlabel".
pugi::xml_node ChildNamed(const pugi::xml_node& parent, const char* lowerName) {
  for (pugi::xml_node child : parent.children())
    if (IsNamed(child, lowerName)) return child;
  return {};
}

// Appends one clip of an audio element, its source resolved against the NCX file. An element
// without a usable source adds nothing.
void ReadClip(const Book& book, const std::string& ncxPath, const pugi::xml_node& audio, std::vector<AudioClip>& clips) {
  std::string src = AttributeValue(audio, "src");
  Reference ref = ResolveReference(book.folder, ncxPath, src);
  if (src.empty() || ref.path.empty()) return;
  AudioClip clip;
  clip.file = ref.path;
  std::string begin = AttributeValue(audio, "clipbegin");
  std::string end = AttributeValue(audio, "clipend");
  double seconds = 0;
  // A time that is absent or cannot be parsed leaves the default AudioClip gives that field, so
  // each end of the clip is set independently.
  if (!begin.empty() && ParseClockValue(begin, seconds)) clip.begin = seconds;
  if (!end.empty() && ParseClockValue(end, seconds)) clip.end = seconds;
  clips.push_back(clip);
}

// Writes points, pages and title audio straight into the book, but holds identifier and title
// back, since LoadDaisy3 uses them only where the package file gave none.
class NcxReader {
 public:
  NcxReader(Book& book, const std::string& ncxPath) : book_(book), ncxPath_(ncxPath) {}

  void Read(const pugi::xml_node& ncx) {
    for (pugi::xml_node child : ncx.children()) {
      std::string name = LocalName(child);
      if (name == "head") {
        for (pugi::xml_node meta : child.children()) {
          // The first dtb:uid with content is kept; later ones are ignored.
          if (IsNamed(meta, "meta") && AttributeValue(meta, "name") == "dtb:uid" && uid_.empty())
            uid_ = CollapseSpace(AttributeValue(meta, "content"));
        }
      } else if (name == "doctitle") {
        title_ = CollapsedText(ChildNamed(child, "text"));
        for (pugi::xml_node audio : child.children())
          if (IsNamed(audio, "audio")) ReadClip(book_, ncxPath_, audio, book_.titleAudio);
      } else if (name == "navmap") {
        NavPoints(child);
      } else if (name == "pagelist") {
        for (pugi::xml_node target : child.children()) {
          if (!IsNamed(target, "pagetarget")) continue;
          std::string type = LowerAscii(AttributeValue(target, "type"));
          // A target without a type counts as normal. Others, such as front matter pages, are
          // skipped and do not reach the book's page range.
          if (!type.empty() && type != "normal") continue;
          std::string value = AttributeValue(target, "value");
          // The value attribute comes first; the visible label is only the substitute when it is
          // absent or empty.
          if (value.empty()) value = CollapsedText(ChildNamed(ChildNamed(target, "navlabel"), "text"));
          NotePage(book_, CollapseSpace(value));
        }
      }
    }
  }

  const std::string& Uid() const { return uid_; }
  const std::string& Title() const { return title_; }

 private:
  // Adds each point before the points nested in it: 1 holding 1.1 and 1.2, followed by 2, gives 1,
  // 1.1, 1.2, 2. Points below kMaxNesting levels are dropped.
  void NavPoints(const pugi::xml_node& parent, int depth = 0) {
    if (depth > kMaxNesting) return;
    for (pugi::xml_node point : parent.children()) {
      if (!IsNamed(point, "navpoint")) continue;
      NavTarget target;
      target.label = CollapsedText(ChildNamed(ChildNamed(point, "navlabel"), "text"));
      std::string src = AttributeValue(ChildNamed(point, "content"), "src");
      Reference ref = ResolveReference(book_.folder, ncxPath_, src);
      // A point without a usable target is left out of the list, yet the recursion below still
      // reads the points inside it.
      if (!src.empty() && !ref.path.empty()) {
        std::string existing = FindExistingFile(ref.path);
        // Uses the name found on disk, as the spine entries do, so that both spell the same file
        // alike.
        target.smilRef = (existing.empty() ? ref.path : existing) + "#" + ref.fragment;
        book_.points.push_back(std::move(target));
      }
      NavPoints(point, depth + 1);  // the points inside come after their parent in reading order
    }
  }

  Book& book_;
  std::string ncxPath_;
  std::string uid_;
  std::string title_;
};

}  // namespace

// Reads the package file first, then the NCX it names. On failure `error` holds the reason and the
// book may already be partly filled.
bool LoadDaisy3(const std::string& packagePath, Book& book, std::string& error) {
  book.format = BookFormat::Daisy3;
  book.entryFile = packagePath;
  book.folder = FolderOf(packagePath);
  pugi::xml_document package;
  if (!LoadXmlFile(packagePath, package, error)) return false;
  pugi::xml_node root = package.document_element();
  if (!IsNamed(root, "package")) {
    error = packagePath + " is not a DAISY package file.";
    return false;
  }
  // Names the id of the identifier element that counts when the metadata lists several.
  std::string uniqueId = AttributeValue(root, "unique-identifier");
  std::string firstIdentifier;
  std::map<std::string, ManifestItem> manifest;
  // The map iterates by id, not by place in the file; this list keeps the manifest's own order for
  // the DTBook files collected below.
  std::vector<std::string> manifestOrder;
  std::string ncxPath;
  // dc-metadata may sit directly in metadata or inside dc-metadata.
  auto readMetadata = [&](const pugi::xml_node& node, auto& self) -> void {
    // The lambda receives itself as `self` because it cannot call itself by name; its written
    // return type is needed for that recursion.
    for (pugi::xml_node child : node.children()) {
      std::string name = LocalName(child);
      if (name == "identifier") {
        std::string value = CollapsedText(child);
        if (firstIdentifier.empty()) firstIdentifier = value;
        // Only the element the package points to sets the identifier directly. The first one with
        // text is remembered for a package whose reference matches nothing.
        if (!uniqueId.empty() && AttributeValue(child, "id") == uniqueId) book.identifier = value;
      } else if (name == "title" && book.title.empty()) {
        book.title = CollapsedText(child);
      } else if (name == "dc-metadata" || name == "x-metadata") {
        self(child, self);
      }
    }
  };
  // Sections are handled in file order, and a spine item is looked up among the manifest items
  // stored so far, so the manifest has to come before the spine.
  for (pugi::xml_node section : root.children()) {
    std::string name = LocalName(section);
    if (name == "metadata") {
      readMetadata(section, readMetadata);
    } else if (name == "manifest") {
      for (pugi::xml_node item : section.children()) {
        if (!IsNamed(item, "item")) continue;
        Reference ref = ResolveReference(book.folder, packagePath, AttributeValue(item, "href"));
        if (ref.path.empty()) continue;
        ManifestItem entry{ref.path, LowerAscii(AttributeValue(item, "media-type"))};
        std::string id = AttributeValue(item, "id");
        manifest[id] = entry;
        manifestOrder.push_back(id);
        std::string lower = LowerAscii(ref.path);
        // The media type outranks the file ending. If nav.ncx is listed first as text/xml and
        // toc.xml later with the NCX type, toc.xml is taken; an ending alone never replaces an
        // earlier choice.
        if (entry.mediaType == "application/x-dtbncx+xml" ||
            (ncxPath.empty() && lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".ncx") == 0))
          ncxPath = ref.path;
      }
    } else if (name == "spine") {
      for (pugi::xml_node itemref : section.children()) {
        if (!IsNamed(itemref, "itemref")) continue;
        auto found = manifest.find(AttributeValue(itemref, "idref"));
        if (found == manifest.end()) {
          error = packagePath + " names a spine item that its manifest does not list.";
          return false;
        }
        // A missing SMIL file ends the load, because the reading order would have a gap without
        // it.
        std::string smil = FindExistingFile(found->second.path);
        if (smil.empty()) {
          error = "The SMIL file " + found->second.path + " is missing.";
          return false;
        }
        book.smilFiles.push_back(smil);
      }
    }
  }
  // Only after all sections are read is it known that no identifier matched.
  if (book.identifier.empty()) book.identifier = firstIdentifier;
  for (const std::string& id : manifestOrder) {
    const ManifestItem& item = manifest[id];
    if (item.mediaType == "application/x-dtbook+xml") {
      std::string existing = FindExistingFile(item.path);
      // A text file that is not there is skipped, not reported, unlike a SMIL file.
      if (!existing.empty()) book.extraContentFiles.push_back(existing);
    }
  }
  if (ncxPath.empty()) {
    error = packagePath + " names no NCX navigation file.";
    return false;
  }
  std::string ncxFile = FindExistingFile(ncxPath);
  if (ncxFile.empty()) {
    error = "The NCX file " + ncxPath + " is missing.";
    return false;
  }
  pugi::xml_document ncx;
  if (!LoadXmlFile(ncxFile, ncx, error)) return false;
  if (!IsNamed(ncx.document_element(), "ncx")) {
    error = ncxFile + " is not an NCX file.";
    return false;
  }
  NcxReader reader(book, ncxFile);
  reader.Read(ncx.document_element());
  // The NCX only fills gaps; what the package file said stays.
  if (book.identifier.empty()) book.identifier = reader.Uid();
  if (book.title.empty()) book.title = reader.Title();
  return true;
}

}  // namespace reader
