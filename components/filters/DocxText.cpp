#include "DocxText.h"

#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <string_view>
#include <vector>
#include <zip.h>

namespace filters {
namespace {

// A part larger than this when unpacked is refused before it is read: a
// small hostile package must not fill the memory (the document part of a
// thousand-page book is some tens of megabytes).
constexpr zip_uint64_t kMaxPartSize = 64ull << 20;
// Elements nested deeper than this make the document refused.
constexpr int kMaxDepth = 4096;

std::string_view LocalName(const pugi::xml_node& n) {
  std::string_view name = n.name();
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view LocalAttribute(const pugi::xml_node& n, std::string_view local) {
  for (const pugi::xml_attribute& a : n.attributes()) {
    std::string_view name = a.name();
    size_t colon = name.find(':');
    if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == local) return a.value();
  }
  return {};
}

// Reads one part of the package; false when it is missing or unreadable.
bool ReadPart(zip_t* zip, const char* name, std::string& bytes) {
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(zip, name, ZIP_FL_NOCASE, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartSize)
    return false;
  zip_file_t* file = zip_fopen(zip, name, ZIP_FL_NOCASE);
  if (!file) return false;
  bytes.resize(static_cast<size_t>(st.size));
  zip_int64_t total = 0;
  while (total < static_cast<zip_int64_t>(bytes.size())) {
    zip_int64_t n = zip_fread(file, bytes.data() + total, bytes.size() - static_cast<size_t>(total));
    if (n <= 0) break;
    total += n;
  }
  zip_fclose(file);
  if (total != static_cast<zip_int64_t>(bytes.size())) return false;
  return true;
}

class DocumentWalker {
 public:
  explicit DocumentWalker(TextBuilder& out) : out_(out) {}

  // Footnotes or endnotes by their ids, from their own part.
  void AddNotes(const pugi::xml_document& part, std::map<std::string, pugi::xml_node>& notes) {
    for (pugi::xml_node list = part.first_child(); list; list = list.next_sibling()) {
      for (pugi::xml_node note = list.first_child(); note; note = note.next_sibling()) {
        std::string_view type = LocalAttribute(note, "type");
        if (type == "separator" || type == "continuationSeparator" || type == "continuationNotice") continue;
        notes[std::string(LocalAttribute(note, "id"))] = note;
      }
    }
  }

  void Body(const pugi::xml_node& node) { Walk(node, 0); }
  bool TooDeep() const { return tooDeep_; }

  // The notes in the order the body refers to them.
  void Notes(std::map<std::string, pugi::xml_node>& notes) {
    for (size_t i = 0; i < referenced_.size(); ++i) {
      auto found = notes.find(referenced_[i]);
      if (found == notes.end()) continue;
      out_.ParagraphBreak();
      out_.Words("[" + std::to_string(i + 1) + "]");
      out_.Blank();
      noteOpening_ = true;  // the note's first paragraph goes on the "[n]" line
      inNote_ = true;
      Walk(found->second, 0);
      inNote_ = false;
      noteOpening_ = false;
      notes.erase(found);  // a note is written once
    }
  }

 private:
  void Walk(const pugi::xml_node& node, int depth) {
    // Nesting no document needs makes the document refused, never cut.
    if (depth > kMaxDepth) {
      tooDeep_ = true;
      return;
    }
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
        if (inText_) out_.Words(n.value());
        continue;
      }
      if (n.type() != pugi::node_element) continue;
      const std::string_view name = LocalName(n);
      if (name == "t") {
        inText_ = true;
        Walk(n, depth + 1);
        inText_ = false;
      } else if (name == "tab" || name == "ptab") {
        out_.Blank();
      } else if (name == "br" || name == "cr") {
        if (cellDepth_ > 0) out_.Blank();
        else out_.LineBreak();
      } else if (name == "noBreakHyphen") {
        out_.Words("-");
      } else if (name == "p") {
        Paragraph();
        Walk(n, depth + 1);
        Paragraph();
      } else if (name == "tr") {
        if (cellDepth_ == 0) out_.ParagraphBreak();
        Walk(n, depth + 1);
        if (cellDepth_ == 0) out_.ParagraphBreak();
      } else if (name == "tc") {
        out_.Tab();
        ++cellDepth_;
        Walk(n, depth + 1);
        --cellDepth_;
        out_.Tab();
      } else if (name == "footnoteReference" || name == "endnoteReference") {
        std::string id(LocalAttribute(n, "id"));
        if (inNote_) continue;
        referenced_.push_back((name == "endnoteReference" ? "e" : "f") + id);
        out_.Words("[" + std::to_string(referenced_.size()) + "]");
      } else if (name == "instrText" || name == "delText" || name == "delInstrText" || name == "Fallback" ||
                 name == "rPr" || name == "pPr" || name == "tblPr" || name == "trPr" || name == "tcPr" ||
                 name == "sectPr" || name == "tblGrid" || name == "footnoteRef" || name == "endnoteRef" ||
                 name == "del" || name == "moveFrom") {
        continue;  // codes, formatting, deleted text and second copies: no text for the reader
      } else {
        Walk(n, depth + 1);
      }
    }
  }

  void Paragraph() {
    if (noteOpening_) noteOpening_ = false;
    else if (cellDepth_ > 0) out_.Blank();
    else out_.ParagraphBreak();
  }

  TextBuilder& out_;
  bool inText_ = false;
  bool inNote_ = false;
  bool noteOpening_ = false;
  int cellDepth_ = 0;
  bool tooDeep_ = false;
  std::vector<std::string> referenced_;
};

bool ReadPackage(zip_t* zip, TextBuilder& out) {
  std::string document;
  if (!ReadPart(zip, "word/document.xml", document)) return false;
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(document.data(), document.size())) return false;
  pugi::xml_node body;
  for (pugi::xml_node root = doc.first_child(); root && !body; root = root.next_sibling())
    if (root.type() == pugi::node_element && LocalName(root) == "document")
      for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        if (LocalName(c) == "body") body = c;
  if (!body) return false;

  DocumentWalker walker(out);
  std::map<std::string, pugi::xml_node> notes;
  pugi::xml_document footnotes, endnotes;  // hold the notes' nodes until the end
  std::string footnoteBytes, endnoteBytes;
  std::map<std::string, pugi::xml_node> footnoteMap, endnoteMap;
  if (ReadPart(zip, "word/footnotes.xml", footnoteBytes) &&
      footnotes.load_buffer_inplace(footnoteBytes.data(), footnoteBytes.size()))
    walker.AddNotes(footnotes, footnoteMap);
  if (ReadPart(zip, "word/endnotes.xml", endnoteBytes) &&
      endnotes.load_buffer_inplace(endnoteBytes.data(), endnoteBytes.size()))
    walker.AddNotes(endnotes, endnoteMap);
  for (auto& [id, node] : footnoteMap) notes["f" + id] = node;
  for (auto& [id, node] : endnoteMap) notes["e" + id] = node;

  walker.Body(body);
  walker.Notes(notes);
  return !walker.TooDeep();
}

}  // namespace

bool ReadDocxFile(const std::string& path, TextBuilder& out) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip) return false;
  bool ok = ReadPackage(zip, out);
  zip_discard(zip);
  return ok;
}

bool DocxToText(const std::string& packageBytes, TextBuilder& out) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(packageBytes.data(), packageBytes.size(), 0, &error);
  if (!source) return false;
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!zip) {
    zip_source_free(source);
    return false;
  }
  bool ok = ReadPackage(zip, out);
  zip_discard(zip);
  return ok;
}

}  // namespace filters
