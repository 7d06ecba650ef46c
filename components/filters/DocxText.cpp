/*
 * Turns the XML parts of a .docx package into text. Both entry points open the package, from a
 * file or from memory, and hand it to ReadPackage, which loads list definitions and notes before
 * it walks the body. ListNumbers keeps running counts, so paragraphs must reach it in document
 * order. The body walk records the note references it meets, and Notes then writes the notes under
 * the numbers already shown in the text. Elements and attributes are matched without their
 * namespace prefix, so the prefix a document uses does not matter.
 */
#include "DocxText.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <string_view>
#include <vector>
#include <zip.h>

#include "ListNumbers.h"

namespace filters {
namespace {

// A part larger than this when unpacked is refused before it is read: a
// small hostile package must not fill the memory (the document part of a
// thousand-page book is some tens of megabytes).
constexpr zip_uint64_t kMaxPartSize = 64ull << 20;
// Elements nested deeper than this make the document refused.
constexpr int kMaxDepth = 4096;

// Parts with text are parsed keeping text that is only white space: a run
// of a single blank between two words must not be lost.
constexpr unsigned kParseText = pugi::parse_default | pugi::parse_ws_pcdata;

// The name after the colon, "p" for "w:p". The view points into the parsed document and must not
// outlive it.
std::string_view LocalName(const pugi::xml_node& n) {
  std::string_view name = n.name();
  size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A missing attribute and an empty one both come back as an empty view, so callers cannot tell
// them apart.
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
  // The unpacked size must be known and within the limit before the buffer below is allocated from
  // it.
  if (zip_stat(zip, name, ZIP_FL_NOCASE, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > kMaxPartSize)
    return false;
  zip_file_t* file = zip_fopen(zip, name, ZIP_FL_NOCASE);
  if (!file) return false;
  bytes.resize(static_cast<size_t>(st.size));
  zip_int64_t total = 0;
  // zip_fread may deliver less than asked, so it is called until the stated size is reached; a
  // part that ends early is refused.
  while (total < static_cast<zip_int64_t>(bytes.size())) {
    zip_int64_t n = zip_fread(file, bytes.data() + total, bytes.size() - static_cast<size_t>(total));
    if (n <= 0) break;
    total += n;
  }
  zip_fclose(file);
  if (total != static_cast<zip_int64_t>(bytes.size())) return false;
  return true;
}

pugi::xml_node LocalChild(const pugi::xml_node& n, std::string_view local) {
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && LocalName(c) == local) return c;
  return {};
}

// Takes whole numbers only: "12" gives 12, while "12x", an empty text or one of more than 9
// characters gives the fallback. The length limit keeps the value within a 32-bit long.
long Number(std::string_view text, long fallback) {
  if (text.empty() || text.size() > 9) return fallback;
  char* end = nullptr;
  const std::string digits(text);
  const long n = std::strtol(digits.c_str(), &end, 10);
  return end && *end == '\0' ? n : fallback;
}

// The numbered lists of numbering.xml, and the count of each as the body
// goes on, so that an item reads as the document shows it: "a) ...".
class ListNumbers {
 public:
  // Reads the shared definitions (abstractNum) and the lists that use them (num). A num only
  // stores the id of its definition, which is looked up in Next, so the order of the two in the
  // part does not matter.
  void Load(const pugi::xml_document& part) {
    pugi::xml_node root = part.first_child();
    while (root && root.type() != pugi::node_element) root = root.next_sibling();
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) {
      if (LocalName(n) == "abstractNum") {
        Levels& levels = abstracts_[std::string(LocalAttribute(n, "abstractNumId"))];
        for (pugi::xml_node lvl = n.first_child(); lvl; lvl = lvl.next_sibling())
          if (LocalName(lvl) == "lvl") ReadLevel(lvl, levels);
      } else if (LocalName(n) == "num") {
        Instance& instance = instances_[std::string(LocalAttribute(n, "numId"))];
        instance.abstract = LocalAttribute(LocalChild(n, "abstractNumId"), "val");
        for (pugi::xml_node o = n.first_child(); o; o = o.next_sibling()) {
          if (LocalName(o) != "lvlOverride") continue;
          const long level = Number(LocalAttribute(o, "ilvl"), -1);
          // Levels run from 0 to 8; this check guards the indexing of the nine-element arrays
          // below.
          if (level < 0 || level > 8) continue;
          if (pugi::xml_node start = LocalChild(o, "startOverride"))
            instance.restart[static_cast<size_t>(level)] = Number(LocalAttribute(start, "val"), 1);
          if (pugi::xml_node lvl = LocalChild(o, "lvl")) {
            ReadLevel(lvl, instance.levels);
            instance.overridden[static_cast<size_t>(level)] = true;
          }
        }
      }
    }
  }

  // The number of the next item of list `numId` at `ilvl` ("a)", "2.1."),
  // empty for bullets and lists without numbers.
  std::string Next(const std::string& numId, long ilvl) {
    // Each call counts one item, so it must be made exactly once per list paragraph and in
    // document order.
    auto found = instances_.find(numId);
    if (found == instances_.end() || ilvl < 0 || ilvl > 8) return {};
    Instance& instance = found->second;
    auto abstract = abstracts_.find(instance.abstract);
    if (abstract == abstracts_.end()) return {};
    const auto level = [&](size_t i) -> const Level& {
      return instance.overridden[i] ? instance.levels[i] : abstract->second[i];
    };
    // Lists that share their definition count on together; an instance that
    // restarts a level does so where it is first used.
    std::array<long, 9>& counts = counts_[instance.abstract];
    const size_t at = static_cast<size_t>(ilvl);
    if (!instance.used) {
      instance.used = true;
      for (size_t i = 0; i < 9; ++i)
        if (instance.restart[i] >= 0) counts[i] = 0;
    }
    const long start = instance.restart[at] >= 0 ? instance.restart[at] : level(at).start;
    // A count of 0 means the level has no item yet. With a start of 3 the items get 3, 4, 5; an
    // item on level 0 then sets levels 1 to 8 back to 0, so their next items begin at their start
    // again.
    counts[at] = counts[at] == 0 ? start : counts[at] + 1;
    for (size_t deeper = at + 1; deeper < 9; ++deeper) counts[deeper] = 0;
    const Level& shown = level(at);
    // Checked after counting, so even a bullet resets the levels below it.
    if (shown.numbering == ListNumbering::None) return {};
    std::string label;
    const std::string& text = shown.text;
    for (size_t i = 0; i < text.size(); ++i) {
      // "%1" to "%9" stand for the counts of levels 0 to 8; any other "%" is copied as it is. With
      // "%1.%2." and counts of 2 and 1 in decimal the label is "2.1.".
      if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
        const size_t k = static_cast<size_t>(text[i + 1] - '1');
        // A level without an item yet is shown with its start value, and its count is left
        // untouched. An item on level 1 that opens a list therefore still gets a number for level
        // 0.
        const long n = counts[k] ? counts[k] : (instance.restart[k] >= 0 ? instance.restart[k] : level(k).start);
        label += ListNumber(n, level(k).numbering);
        ++i;
      } else {
        label += text[i];
      }
    }
    return label;
  }

 private:
  struct Level {
    long start = 1;
    ListNumbering numbering = ListNumbering::None;
    std::string text;
  };
  using Levels = std::array<Level, 9>;
  // One num element. A `restart` of -1 means the level has no start of its own, `overridden` tells
  // which entries of `levels` replace those of the definition, and `used` turns true at the first
  // item, when the restarts take effect.
  struct Instance {
    std::string abstract;
    std::array<long, 9> restart{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<bool, 9> overridden{};
    Levels levels;
    bool used = false;
  };

  // A level with no valid index is ignored and its entry keeps the defaults, which give no label.
  static void ReadLevel(const pugi::xml_node& lvl, Levels& levels) {
    const long index = Number(LocalAttribute(lvl, "ilvl"), -1);
    if (index < 0 || index > 8) return;
    Level& level = levels[static_cast<size_t>(index)];
    level.start = Number(LocalAttribute(LocalChild(lvl, "start"), "val"), 1);
    const std::string_view format = LocalAttribute(LocalChild(lvl, "numFmt"), "val");
    // A missing or unlisted format falls through to Decimal, so the item still gets a number;
    // "decimalZero", for example, is shown as plain decimal.
    level.numbering = format == "lowerLetter"   ? ListNumbering::LowerLetter
                      : format == "upperLetter" ? ListNumbering::UpperLetter
                      : format == "lowerRoman"  ? ListNumbering::LowerRoman
                      : format == "upperRoman"  ? ListNumbering::UpperRoman
                      : format == "bullet" || format == "none" ? ListNumbering::None
                                                                : ListNumbering::Decimal;
    level.text = std::string(LocalAttribute(LocalChild(lvl, "lvlText"), "val")).substr(0, 64);
  }

  std::map<std::string, Levels> abstracts_;
  std::map<std::string, Instance> instances_;
  // Keyed by the definition's id, not by numId: this is what lets lists with a common definition
  // continue each other's count.
  std::map<std::string, std::array<long, 9>> counts_;
};

// Walks the body and then the notes, writing to `out_` as it goes. Body must run before Notes,
// because it fills `referenced_`. The builder and the lists are held by reference and must outlive
// the walker.
class DocumentWalker {
 public:
  DocumentWalker(TextBuilder& out, ListNumbers& lists) : out_(out), lists_(lists) {}

  // Footnotes or endnotes by their ids, from their own part.
  void AddNotes(const pugi::xml_document& part, std::map<std::string, pugi::xml_node>& notes) {
    for (pugi::xml_node list = part.first_child(); list; list = list.next_sibling()) {
      for (pugi::xml_node note = list.first_child(); note; note = note.next_sibling()) {
        std::string_view type = LocalAttribute(note, "type");
        if (type == "separator" || type == "continuationSeparator" || type == "continuationNotice") continue;
        // Only a handle is stored, so the parsed part must stay alive until the notes are written.
        // If an id occurs twice, the later note wins.
        notes[std::string(LocalAttribute(note, "id"))] = note;
      }
    }
  }

  void Body(const pugi::xml_node& node) { Walk(node, 0); }
  bool TooDeep() const { return tooDeep_; }

  // The notes in the order the body refers to them.
  void Notes(std::map<std::string, pugi::xml_node>& notes) {
    // Position i in `referenced_` belongs to the "[i + 1]" written in the body. A reference
    // without a note is skipped, but its number is not given to another note.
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
      // Cleared here too, for a note that held no paragraph to use it up.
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
        // The parser keeps white space between elements, so text counts only inside a "t" element;
        // without this check the indentation of the XML would land in the output.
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
        // Inside a cell a line break becomes a blank, which keeps the table row on one line.
        if (cellDepth_ > 0) out_.Blank();
        else out_.LineBreak();
      } else if (name == "noBreakHyphen") {
        out_.Words("-");
      } else if (name == "p") {
        Paragraph();
        // Must come before the walk, so that the label precedes the paragraph's text.
        ListLabel(n);
        Walk(n, depth + 1);
        Paragraph();
      } else if (name == "tr") {
        // Only rows of an outermost table begin a new paragraph; a table nested in a cell stays on
        // the line of its outer row.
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
        // References inside a note are left out, so `referenced_` does not grow while Notes is
        // going through it.
        if (inNote_) continue;
        // Footnotes and endnotes have separate ids that may coincide, so a letter tells them
        // apart: footnote 2 is "f2", endnote 2 is "e2". ReadPackage builds its map keys the same
        // way. The number shown is the size after the push, so both kinds share one sequence.
        referenced_.push_back((name == "endnoteReference" ? "e" : "f") + id);
        out_.Words("[" + std::to_string(referenced_.size()) + "]");
      } else if (name == "instrText" || name == "delText" || name == "delInstrText" || name == "Fallback" ||
                 name == "rPr" || name == "pPr" || name == "tblPr" || name == "trPr" || name == "tcPr" ||
                 name == "sectPr" || name == "tblGrid" || name == "footnoteRef" || name == "endnoteRef" ||
                 name == "del" || name == "moveFrom") {
        continue;  // codes, formatting, deleted text and second copies: no text for the reader
      } else {
        // Unknown elements are entered rather than dropped, so text inside wrappers such as
        // hyperlinks, runs or inserted passages is still found.
        Walk(n, depth + 1);
      }
    }
  }

  // A numbered paragraph begins with its number as the document shows it.
  void ListLabel(const pugi::xml_node& paragraph) {
    // Walk skips "pPr", so the numbering is looked up here. A missing element yields a null node,
    // and searching that gives null again, so one test covers both levels.
    const pugi::xml_node numbering = LocalChild(LocalChild(paragraph, "pPr"), "numPr");
    if (!numbering) return;
    const std::string numId(LocalAttribute(LocalChild(numbering, "numId"), "val"));
    // A paragraph that names a list but no level is on level 0.
    const std::string label = lists_.Next(numId, Number(LocalAttribute(LocalChild(numbering, "ilvl"), "val"), 0));
    if (label.empty()) return;
    out_.Words(label);
    out_.Blank();
  }

  // Called before and after each paragraph. The first call in a note does nothing and uses up
  // `noteOpening_`, so the text follows "[n]"; in a cell the boundary is a blank, to keep the row
  // together; elsewhere it is a paragraph break.
  void Paragraph() {
    if (noteOpening_) noteOpening_ = false;
    else if (cellDepth_ > 0) out_.Blank();
    else out_.ParagraphBreak();
  }

  TextBuilder& out_;
  ListNumbers& lists_;
  bool inText_ = false;
  bool inNote_ = false;
  bool noteOpening_ = false;
  // A depth rather than a flag, so that leaving a nested table's cell does not end the outer cell.
  int cellDepth_ = 0;
  bool tooDeep_ = false;
  std::vector<std::string> referenced_;
};

// Only the main document part is required. Without numbering or notes parts the text is still
// read, just without labels or note texts.
bool ReadPackage(zip_t* zip, TextBuilder& out) {
  std::string document;
  if (!ReadPart(zip, "word/document.xml", document)) return false;
  // Runs that hold only a blank are kept: they separate words.
  pugi::xml_document doc;
  // The parser works inside this buffer and the nodes point into it, so the string must stay
  // unchanged for as long as `doc` is used. The same holds for the other parts loaded below.
  if (!doc.load_buffer_inplace(document.data(), document.size(), kParseText)) return false;
  pugi::xml_node body;
  for (pugi::xml_node root = doc.first_child(); root && !body; root = root.next_sibling())
    if (root.type() == pugi::node_element && LocalName(root) == "document")
      for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        if (LocalName(c) == "body") body = c;
  if (!body) return false;

  ListNumbers lists;
  std::string numberingBytes;
  pugi::xml_document numbering;
  if (ReadPart(zip, "word/numbering.xml", numberingBytes) &&
      numbering.load_buffer_inplace(numberingBytes.data(), numberingBytes.size()))
    lists.Load(numbering);
  DocumentWalker walker(out, lists);
  std::map<std::string, pugi::xml_node> notes;
  pugi::xml_document footnotes, endnotes;  // hold the notes' nodes until the end
  std::string footnoteBytes, endnoteBytes;
  std::map<std::string, pugi::xml_node> footnoteMap, endnoteMap;
  if (ReadPart(zip, "word/footnotes.xml", footnoteBytes) &&
      footnotes.load_buffer_inplace(footnoteBytes.data(), footnoteBytes.size(), kParseText))
    walker.AddNotes(footnotes, footnoteMap);
  if (ReadPart(zip, "word/endnotes.xml", endnoteBytes) &&
      endnotes.load_buffer_inplace(endnoteBytes.data(), endnoteBytes.size(), kParseText))
    walker.AddNotes(endnotes, endnoteMap);
  for (auto& [id, node] : footnoteMap) notes["f" + id] = node;
  for (auto& [id, node] : endnoteMap) notes["e" + id] = node;

  walker.Body(body);
  walker.Notes(notes);
  // Excessive depth is reported only at the end, so `out` may already hold text when this returns
  // false.
  return !walker.TooDeep();
}

}  // namespace

bool ReadDocxFile(const std::string& path, TextBuilder& out) {
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip) return false;
  bool ok = ReadPackage(zip, out);
  // Closes the archive without writing anything back.
  zip_discard(zip);
  return ok;
}

bool DocxToText(const std::string& packageBytes, TextBuilder& out) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 tells libzip not to free the bytes: they remain the caller's and are read in place, so
  // they must live until the archive is discarded below.
  zip_source_t* source = zip_source_buffer_create(packageBytes.data(), packageBytes.size(), 0, &error);
  if (!source) return false;
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY, &error);
  zip_error_fini(&error);
  if (!zip) {
    // The archive takes over the source only when opening succeeds; after a failure it must be
    // freed here.
    zip_source_free(source);
    return false;
  }
  bool ok = ReadPackage(zip, out);
  zip_discard(zip);
  return ok;
}

}  // namespace filters
