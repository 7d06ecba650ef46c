/*
 * Runs a note through md4c, whose callbacks drive a Renderer that writes to the TextBuilder while
 * the parse goes on; no tree is built. A file is first loaded whole and then takes the same path
 * as bytes in memory. Two things are held back between callbacks: a list item's marker until the
 * item's first text, and a code block's text until the block closes. Since output is written as it
 * comes, a parse that fails may leave part of the text in the builder.
 */
#include "MarkdownText.h"

#include <cstdio>
#include <cstdlib>
#include <md4c.h>
#include <string_view>
#include <vector>

#include "device/FilterPlugin.h"

namespace filters {
namespace {

// A note larger than this is refused: the parser holds it whole, several
// times over.
constexpr size_t kMaxNote = 64ull << 20;

// Zero, surrogates and codes past U+10FFFF become the replacement character U+FFFD. Otherwise the
// size of the code picks one to four bytes: 0xE9 gives C3 A9.
std::string Utf8(unsigned long code) {
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return "\xEF\xBF\xBD";
  std::string s;
  if (code < 0x80) {
    s += static_cast<char>(code);
  } else if (code < 0x800) {
    s += static_cast<char>(0xC0 | (code >> 6));
    s += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    s += static_cast<char>(0xE0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (code >> 18));
    s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
  }
  return s;
}

// An entity as md4c passes it ("&amp;", "&#233;", "&#xE9;"); a named one
// that notes do not use is read as written.
std::string DecodeEntity(std::string_view entity) {
  if (entity.size() > 2 && entity[1] == '#') {
    const bool hex = entity[2] == 'x' || entity[2] == 'X';
    // Cuts off "&#" or "&#x" in front and the semicolon behind: "&#xE9;" leaves "E9", "&#233;"
    // leaves "233".
    const std::string digits(entity.substr(hex ? 3 : 2, entity.size() - (hex ? 4 : 3)));
    // Eight digits, even hexadecimal ones, fit in 32 bits, so strtoul below cannot overflow.
    if (digits.empty() || digits.size() > 8) return "\xEF\xBF\xBD";
    return Utf8(std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
  }
  static const std::pair<std::string_view, const char*> kNamed[] = {
      {"&amp;", "&"},           {"&lt;", "<"},           {"&gt;", ">"},           {"&quot;", "\""},
      {"&apos;", "'"},          {"&nbsp;", " "},         {"&copy;", "\xC2\xA9"},   {"&euro;", "\xE2\x82\xAC"},
      {"&mdash;", "\xE2\x80\x94"}, {"&ndash;", "\xE2\x80\x93"}, {"&hellip;", "\xE2\x80\xA6"},
      {"&laquo;", "\xC2\xAB"},   {"&raquo;", "\xC2\xBB"}};
  for (const auto& [name, text] : kNamed)
    if (entity == name) return text;
  return std::string(entity);
}

class Renderer {
 public:
  explicit Renderer(TextBuilder& out) : out_(out) {}

  // The block type decides what detail points to, so each cast must stay under its own case.
  // Returning 0 lets md4c go on; any other value would end the parse.
  int Enter(MD_BLOCKTYPE type, void* detail) {
    switch (type) {
      case MD_BLOCK_UL:
        lists_.push_back({false, 0, static_cast<MD_BLOCK_UL_DETAIL*>(detail)->mark});
        break;
      case MD_BLOCK_OL: {
        auto* ol = static_cast<MD_BLOCK_OL_DETAIL*>(detail);
        lists_.push_back({true, ol->start, ol->mark_delimiter});
        break;
      }
      case MD_BLOCK_LI:
        out_.ParagraphBreak();
        if (!lists_.empty()) {
          List& list = lists_.back();
          // The marker only waits here, as a tight list's items hold text with no paragraph block
          // around it. A list starting at 3 gives "3.", then "4.".
          label_ = list.ordered ? std::to_string(list.next++) + list.mark : std::string(1, list.mark);
        }
        break;
      case MD_BLOCK_P:
      case MD_BLOCK_H:
      case MD_BLOCK_QUOTE:
      case MD_BLOCK_HR:
      case MD_BLOCK_TABLE:
        Break();
        break;
      case MD_BLOCK_CODE:
        Break();
        // Code blocks and inline code reach Text as the same type; this flag tells them apart.
        inCode_ = true;
        break;
      case MD_BLOCK_TR:
        out_.ParagraphBreak();
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        out_.Tab();
        break;
      default:
        break;
    }
    return 0;
  }

  int Leave(MD_BLOCKTYPE type) {
    switch (type) {
      case MD_BLOCK_UL:
      case MD_BLOCK_OL:
        // The enclosing list is on top again, and its count goes on where it stopped.
        if (!lists_.empty()) lists_.pop_back();
        out_.ParagraphBreak();
        break;
      case MD_BLOCK_CODE:
        // The code's lines as written, without the line end of its last.
        while (!code_.empty() && (code_.back() == '\n' || code_.back() == '\r')) code_.pop_back();
        out_.Literal(code_);
        code_.clear();
        inCode_ = false;
        out_.ParagraphBreak();
        break;
      case MD_BLOCK_TH:
      case MD_BLOCK_TD:
        out_.Tab();
        break;
      case MD_BLOCK_P:
      case MD_BLOCK_H:
      case MD_BLOCK_QUOTE:
      case MD_BLOCK_TABLE:
      case MD_BLOCK_TR:
      case MD_BLOCK_LI:
        out_.ParagraphBreak();
        break;
      default:
        break;
    }
    return 0;
  }

  int Text(MD_TEXTTYPE type, std::string_view text) {
    switch (type) {
      case MD_TEXT_NORMAL:
      case MD_TEXT_LATEXMATH:
        Label();
        out_.Words(text);
        break;
      case MD_TEXT_CODE:
        Label();
        // The marker is already out by now, so it stands before the code although the code itself
        // is written only in Leave.
        if (inCode_) code_.append(text);
        else out_.Words(text);
        break;
      case MD_TEXT_ENTITY:
        Label();
        out_.Words(DecodeEntity(text));
        break;
      case MD_TEXT_NULLCHAR:
        Label();
        out_.Words("\xEF\xBF\xBD");
        break;
      case MD_TEXT_BR:
        out_.LineBreak();
        break;
      case MD_TEXT_SOFTBR:
        out_.Blank();
        break;
      case MD_TEXT_HTML:
        break;  // tags are not for the ear
    }
    return 0;
  }

 private:
  struct List {
    bool ordered;
    // Counts ordered items only; a bullet list leaves it at 0.
    unsigned next;
    char mark;
  };

  // A paragraph that opens a list item follows its marker on its line.
  void Break() {
    if (label_.empty()) out_.ParagraphBreak();
  }
  // Clearing the marker once written lets a second paragraph of the same item start on its own,
  // without a marker.
  void Label() {
    if (label_.empty()) return;
    out_.Words(label_);
    out_.Blank();
    label_.clear();
  }

  TextBuilder& out_;
  std::vector<List> lists_;
  std::string label_;
  std::string code_;  // the code block so far
  bool inCode_ = false;
};

}  // namespace

bool MarkdownToText(const std::string& bytes, TextBuilder& out, int32_t& reason) {
  // The bound also keeps the size within MD_SIZE, so the cast below loses nothing.
  if (bytes.size() > kMaxNote) {
    reason = FILTER_REASON_TOO_BIG;
    return false;
  }
  Renderer renderer(out);
  MD_PARSER parser{};
  parser.abi_version = 0;
  parser.flags = MD_DIALECT_GITHUB;
  // The lambdas capture nothing, as md4c takes plain function pointers; the renderer comes back
  // through the last argument of md_parse.
  parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* self) {
    return static_cast<Renderer*>(self)->Enter(type, detail);
  };
  parser.leave_block = [](MD_BLOCKTYPE type, void*, void* self) { return static_cast<Renderer*>(self)->Leave(type); };
  // Spans need no work: the words of a link or of emphasis arrive through the text callback, and a
  // link's target, known only here, is dropped.
  parser.enter_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.leave_span = [](MD_SPANTYPE, void*, void*) { return 0; };
  parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self) {
    return static_cast<Renderer*>(self)->Text(type, std::string_view(text, size));
  };
  if (md_parse(bytes.data(), static_cast<MD_SIZE>(bytes.size()), &parser, &renderer) != 0) {
    reason = FILTER_REASON_DAMAGED;
    return false;
  }
  return true;
}

bool ReadMarkdownFile(const std::string& path, TextBuilder& out, int32_t& reason) {
  reason = FILTER_REASON_NONE;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::string bytes;
  char piece[65536];
  size_t n;
  while ((n = std::fread(piece, 1, sizeof piece, file)) > 0) {
    bytes.append(piece, n);
    // Stops early on a huge file; what has been read is already over the bound, so MarkdownToText
    // refuses it and never renders a cut note.
    if (bytes.size() > kMaxNote) break;
  }
  std::fclose(file);
  // A note saved with a byte-order mark starts with it.
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  return MarkdownToText(bytes, out, reason);
}

}  // namespace filters
