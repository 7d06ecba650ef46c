#include "OdtText.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <pugixml.hpp>
#include <string_view>
#include <vector>

#include "ListNumbers.h"
#include "XmlNodes.h"
#include "ZipPackage.h"
#include "device/FilterPlugin.h"

namespace filters {
namespace {

// A flat document larger than this is refused before it is parsed.
constexpr size_t kMaxFlatDocument = ZipPackage::kMaxPartSize;
// Elements nested deeper than this make the document refused.
constexpr int kMaxDepth = 4096;
constexpr int kLevels = 10;
// Text that is only white space separates words: it is kept.
constexpr unsigned kParseText = pugi::parse_default | pugi::parse_ws_pcdata;

std::string_view Attribute(const pugi::xml_node& n, const char* name) { return n.attribute(name).as_string(); }

long Number(std::string_view text, long fallback) {
  if (text.empty() || text.size() > 9) return fallback;
  const std::string digits(text);
  char* end = nullptr;
  const long n = std::strtol(digits.c_str(), &end, 10);
  return end && *end == '\0' ? n : fallback;
}

// The list styles of the document and the count of each level as the body
// goes on, so that an item reads as the document shows it.
class ListStyles {
 public:
  // Reads the list styles below a styles element (automatic or common).
  void Load(const pugi::xml_node& styles) {
    for (pugi::xml_node style = styles.first_child(); style; style = style.next_sibling()) {
      if (LocalName(style) != "list-style") continue;
      Levels& levels = styles_[std::string(Attribute(style, "style:name"))];
      for (pugi::xml_node level = style.first_child(); level; level = level.next_sibling()) {
        const long index = Number(Attribute(level, "text:level"), 0) - 1;
        if (index < 0 || index >= kLevels) continue;
        Level& l = levels[static_cast<size_t>(index)];
        if (LocalName(level) != "list-level-style-number") {
          l = Level{};  // bullets and pictures: no number
          continue;
        }
        const std::string_view format = Attribute(level, "style:num-format");
        l.numbering = format == "a"   ? ListNumbering::LowerLetter
                      : format == "A" ? ListNumbering::UpperLetter
                      : format == "i" ? ListNumbering::LowerRoman
                      : format == "I" ? ListNumbering::UpperRoman
                      : format == "1" ? ListNumbering::Decimal
                                      : ListNumbering::None;
        l.start = Number(Attribute(level, "text:start-value"), 1);
        l.shown = static_cast<int>(std::clamp(Number(Attribute(level, "text:display-levels"), 1), 1L, index + 1));
        l.prefix = std::string(Attribute(level, "style:num-prefix")).substr(0, 32);
        l.suffix = std::string(Attribute(level, "style:num-suffix")).substr(0, 32);
      }
    }
  }

  // A list that neither continues an earlier one nor is nested starts its
  // counts anew.
  void Restart(const std::string& style) { counts_[style] = {}; }

  // The number of the next item at `level` (0 the outermost), empty for
  // bullets and unknown styles.
  std::string Next(const std::string& style, int level, long startValue) {
    auto found = styles_.find(style);
    if (found == styles_.end() || level < 0 || level >= kLevels) return {};
    const Levels& levels = found->second;
    std::array<long, kLevels>& counts = counts_[style];
    const size_t at = static_cast<size_t>(level);
    counts[at] = startValue > 0 ? startValue : counts[at] == 0 ? levels[at].start : counts[at] + 1;
    for (size_t deeper = at + 1; deeper < kLevels; ++deeper) counts[deeper] = 0;
    const Level& shown = levels[at];
    if (shown.numbering == ListNumbering::None) return {};
    std::string label = shown.prefix;
    for (int k = level - shown.shown + 1; k <= level; ++k) {
      const size_t i = static_cast<size_t>(k);
      if (k < level) label += ListNumber(counts[i] ? counts[i] : levels[i].start, levels[i].numbering) + ".";
      else label += ListNumber(counts[i], shown.numbering);
    }
    return label + shown.suffix;
  }

 private:
  struct Level {
    ListNumbering numbering = ListNumbering::None;
    long start = 1;
    int shown = 1;
    std::string prefix, suffix;
  };
  using Levels = std::array<Level, kLevels>;
  std::map<std::string, Levels> styles_;
  std::map<std::string, std::array<long, kLevels>> counts_;
};

class BodyWalker {
 public:
  BodyWalker(TextBuilder& out, ListStyles& lists) : out_(out), lists_(lists) {}

  void Body(const pugi::xml_node& text) { Walk(text, 0); }
  bool TooDeep() const { return tooDeep_; }

  // The notes in the order the body refers to them, each "[n] text".
  void Notes() {
    inNote_ = true;
    for (size_t i = 0; i < notes_.size(); ++i) {
      out_.ParagraphBreak();
      out_.Words("[" + std::to_string(i + 1) + "]");
      out_.Blank();
      noteOpening_ = true;  // the note's first paragraph goes on the "[n]" line
      Walk(Child(notes_[i], "note-body"), 0);
      noteOpening_ = false;
    }
    inNote_ = false;
  }

 private:
  void Walk(const pugi::xml_node& node, int depth) {
    // Nesting no document needs makes the document refused, never cut.
    if (depth > kMaxDepth) {
      tooDeep_ = true;
      return;
    }
    for (pugi::xml_node n = node.first_child(); n && !tooDeep_; n = n.next_sibling()) {
      if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) {
        out_.Words(n.value());
        continue;
      }
      if (n.type() != pugi::node_element) continue;
      const std::string_view name = LocalName(n);
      const std::string_view prefix = std::string_view(n.name()).substr(0, std::string_view(n.name()).find(':'));
      if (name == "p" || name == "h") {
        Paragraph();
        if (!label_.empty()) {
          out_.Words(label_);
          out_.Blank();
          label_.clear();
        }
        Walk(n, depth + 1);
        Paragraph();
      } else if (name == "s" || name == "tab") {
        out_.Blank();
      } else if (name == "line-break") {
        if (cellDepth_ > 0) out_.Blank();
        else out_.LineBreak();
      } else if (name == "list") {
        List(n, depth);
      } else if (name == "list-item" || name == "list-header") {
        ListItem(n, name == "list-item", depth);
      } else if (name == "table-row") {
        if (cellDepth_ == 0) out_.ParagraphBreak();
        Walk(n, depth + 1);
        if (cellDepth_ == 0) out_.ParagraphBreak();
      } else if (name == "table-cell") {
        out_.Tab();
        ++cellDepth_;
        Walk(n, depth + 1);
        --cellDepth_;
        out_.Tab();
      } else if (name == "note") {
        if (inNote_) continue;  // a note inside a note has no place to go
        notes_.push_back(n);
        out_.Words("[" + std::to_string(notes_.size()) + "]");
      } else if (name == "tracked-changes" || name == "annotation" || name == "annotation-end" ||
                 name == "covered-table-cell" || name == "sequence-decls" || name == "variable-decls" ||
                 name == "user-field-decls" || name == "forms" || name == "table-columns" ||
                 name == "table-column" || prefix == "svg" || (name == "number" && LocalName(node) == "list-item")) {
        continue;  // deletions, comments, declarations, drawing titles and numbers already said
      } else {
        Walk(n, depth + 1);
      }
    }
  }

  void List(const pugi::xml_node& list, int depth) {
    std::string style(Attribute(list, "text:style-name"));
    const bool nested = listLevel_ >= 0;
    if (style.empty()) style = nested ? styles_.back() : std::string();
    const bool continues = Attribute(list, "text:continue-numbering") == "true" ||
                           !Attribute(list, "text:continue-list").empty();
    if (!nested && !continues) lists_.Restart(style);
    styles_.push_back(style);
    ++listLevel_;
    Walk(list, depth + 1);
    --listLevel_;
    styles_.pop_back();
  }

  void ListItem(const pugi::xml_node& item, bool numbered, int depth) {
    if (numbered && listLevel_ >= 0) {
      // A number the document wrote itself wins over the count.
      const pugi::xml_node written = Child(item, "number");
      label_ = written ? std::string(written.text().get())
                       : lists_.Next(styles_.back(), listLevel_, Number(Attribute(item, "text:start-value"), 0));
    }
    Walk(item, depth + 1);
    label_.clear();
  }

  void Paragraph() {
    if (noteOpening_) noteOpening_ = false;
    else if (cellDepth_ > 0) out_.Blank();
    else out_.ParagraphBreak();
  }

  TextBuilder& out_;
  ListStyles& lists_;
  std::vector<pugi::xml_node> notes_;
  std::vector<std::string> styles_;
  std::string label_;  // the number the next paragraph of a list item begins with
  int listLevel_ = -1;
  int cellDepth_ = 0;
  bool inNote_ = false;
  bool noteOpening_ = false;
  bool tooDeep_ = false;
};

// The office:text of a content part or a flat document.
pugi::xml_node TextOf(const pugi::xml_document& doc) {
  const pugi::xml_node root = Root(doc);
  if (LocalName(root) != "document-content" && LocalName(root) != "document") return {};
  return Child(Child(root, "body"), "text");
}

void LoadStyles(const pugi::xml_document& doc, ListStyles& lists) {
  const pugi::xml_node root = Root(doc);
  lists.Load(Child(root, "styles"));
  lists.Load(Child(root, "automatic-styles"));
}

bool Convert(const pugi::xml_document& content, const pugi::xml_document* styles, TextBuilder& out,
             int32_t& reason) {
  const pugi::xml_node text = TextOf(content);
  if (!text) {
    reason = FILTER_REASON_DAMAGED;
    return false;
  }
  ListStyles lists;
  if (styles) LoadStyles(*styles, lists);
  LoadStyles(content, lists);
  BodyWalker walker(out, lists);
  walker.Body(text);
  walker.Notes();
  if (walker.TooDeep()) {
    reason = FILTER_REASON_TOO_BIG;
    return false;
  }
  return true;
}

bool ReadFlat(std::string& bytes, TextBuilder& out, int32_t& reason) {
  pugi::xml_document doc;
  if (!doc.load_buffer_inplace(bytes.data(), bytes.size(), kParseText)) {
    reason = FILTER_REASON_DAMAGED;
    return false;
  }
  return Convert(doc, nullptr, out, reason);
}

bool ReadPackage(const ZipPackage& package, TextBuilder& out, int32_t& reason) {
  std::string manifest;
  // A document saved with a password has its parts encrypted.
  if (package.Read("META-INF/manifest.xml", manifest) == ZipPackage::Part::Read &&
      manifest.find("encryption-data") != std::string::npos) {
    reason = FILTER_REASON_PASSWORD;
    return false;
  }
  std::string contentBytes, stylesBytes;
  switch (package.Read("content.xml", contentBytes)) {
    case ZipPackage::Part::Read: break;
    case ZipPackage::Part::TooBig: reason = FILTER_REASON_TOO_BIG; return false;
    default: reason = FILTER_REASON_DAMAGED; return false;
  }
  pugi::xml_document content, styles;
  if (!content.load_buffer_inplace(contentBytes.data(), contentBytes.size(), kParseText)) {
    reason = FILTER_REASON_DAMAGED;
    return false;
  }
  // The list styles of the common styles are optional for the text.
  const bool haveStyles = package.Read("styles.xml", stylesBytes) == ZipPackage::Part::Read &&
                          styles.load_buffer_inplace(stylesBytes.data(), stylesBytes.size());
  return Convert(content, haveStyles ? &styles : nullptr, out, reason);
}

}  // namespace

bool OdtToText(const std::string& bytes, TextBuilder& out, int32_t& reason) {
  reason = FILTER_REASON_DAMAGED;
  if (bytes.rfind("PK\x03\x04", 0) != 0) {
    if (bytes.size() > kMaxFlatDocument) {
      reason = FILTER_REASON_TOO_BIG;
      return false;
    }
    std::string copy = bytes;
    return ReadFlat(copy, out, reason);
  }
  ZipPackage package;
  if (!package.OpenBytes(bytes)) return false;
  return ReadPackage(package, out, reason);
}

bool ReadOdtFile(const std::string& path, TextBuilder& out, int32_t& reason) {
  reason = FILTER_REASON_DAMAGED;
  ZipPackage package;
  if (package.OpenFile(path)) return ReadPackage(package, out, reason);
  // Not a package: a flat document is one XML file.
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    reason = FILTER_REASON_NONE;
    return false;
  }
  std::string bytes;
  char piece[65536];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, file)) > 0) {
    bytes.append(piece, n);
    if (bytes.size() > kMaxFlatDocument) {
      std::fclose(file);
      reason = FILTER_REASON_TOO_BIG;
      return false;
    }
  }
  std::fclose(file);
  if (bytes.rfind("PK\x03\x04", 0) == 0) return false;  // a package libzip could not open
  return ReadFlat(bytes, out, reason);
}

}  // namespace filters
