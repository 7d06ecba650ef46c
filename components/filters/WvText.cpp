#include "DocText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <map>
#include <memory>
#include <vector>

#include "ListNumbers.h"
#include "platform/TextPath.h"

// wv.h pulls in GLib, whose C++ parts must not sit inside extern "C".
#include <glib.h>
#include <gsf/gsf.h>
extern "C" {
#include <wv.h>
}

namespace filters {
namespace {

// The character positions of a Word document run through its stories one
// after the other: the body, the footnotes, the headers and footers, the
// comments, the endnotes, the text boxes and the header text boxes.
enum class Story { Body, Footnote, Header, Comment, Endnote, TextBox, HeaderTextBox };

struct StoryBounds {
  uint32_t ends[7] = {};  // the first position after each story

  explicit StoryBounds(const FIB& fib) {
    const int32_t lengths[7] = {static_cast<int32_t>(fib.ccpText), fib.ccpFtn, fib.ccpHdr, fib.ccpAtn,
                                fib.ccpEdn, fib.ccpTxbx, fib.ccpHdrTxbx};
    uint64_t at = 0;
    for (int i = 0; i < 7; ++i) {
      at += lengths[i] > 0 ? static_cast<uint64_t>(lengths[i]) : 0;
      ends[i] = static_cast<uint32_t>(std::min<uint64_t>(at, UINT32_MAX));
    }
  }
  Story Of(uint32_t cp) const {
    for (int i = 0; i < 7; ++i)
      if (cp < ends[i]) return static_cast<Story>(i);
    return Story::HeaderTextBox;
  }
  uint32_t Start(Story s) const { return s == Story::Body ? 0 : ends[static_cast<int>(s) - 1]; }
};

// The character positions of a plex in the table stream (a list of
// positions, each entry but the last followed by `dataSize` bytes of data
// that come after all of them).
std::vector<uint32_t> ReadPositions(wvParseStruct& ps, int32_t fc, uint32_t lcb, uint32_t dataSize) {
  std::vector<uint32_t> positions;
  if (fc <= 0 || lcb < 4 || !ps.tablefd) return positions;
  const uint32_t count = (lcb - 4) / (4 + dataSize) + 1;
  if (count > (1u << 20)) return positions;  // no document has a million notes
  wvStream_goto(ps.tablefd, fc);
  positions.reserve(count);
  for (uint32_t i = 0; i < count; ++i) positions.push_back(read_32ubit(ps.tablefd));
  return positions;
}

// A footnote's or endnote's text, and the number the reader hears for it.
struct Note {
  std::unique_ptr<TextBuilder> text = std::make_unique<TextBuilder>(SIZE_MAX);
  size_t number = 0;  // 0 until the body refers to it
};

struct NoteStory {
  std::vector<uint32_t> references;  // the body positions that refer to each note
  std::vector<uint32_t> starts;      // where each note begins, from the story's start
  std::vector<Note> notes;

  void Load(wvParseStruct& ps, int32_t refFc, uint32_t refLcb, int32_t textFc, uint32_t textLcb) {
    references = ReadPositions(ps, refFc, refLcb, 2);
    if (!references.empty()) references.pop_back();  // the last entry only ends the list
    starts = ReadPositions(ps, textFc, textLcb, 0);
    notes.resize(starts.size() > 1 ? starts.size() - 1 : 0);
  }
  // The note whose reference sits at body position `cp`; -1 when none does.
  long ReferencedAt(uint32_t cp) const {
    auto found = std::lower_bound(references.begin(), references.end(), cp);
    return found != references.end() && *found == cp ? static_cast<long>(found - references.begin()) : -1;
  }
  // The note that holds position `offset` of the story.
  Note* At(uint32_t offset) {
    if (notes.empty()) return nullptr;
    auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    size_t index = after == starts.begin() ? 0 : static_cast<size_t>(after - starts.begin()) - 1;
    return &notes[std::min(index, notes.size() - 1)];
  }
};

struct DocState {
  DocState(wvParseStruct& ps, TextBuilder& o) : out(o), bounds(ps.fib), version(wvQuerySupported(&ps.fib, nullptr) & 0x7fff) {
    footnotes.Load(ps, ps.fib.fcPlcffndRef, ps.fib.lcbPlcffndRef, ps.fib.fcPlcffndTxt, ps.fib.lcbPlcffndTxt);
    endnotes.Load(ps, ps.fib.fcPlcfendRef, ps.fib.lcbPlcfendRef, ps.fib.fcPlcfendTxt, ps.fib.lcbPlcfendTxt);
  }
  ~DocState() {
    for (auto& [name, cd] : converters)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }

  TextBuilder& out;
  StoryBounds bounds;
  int version;
  NoteStory footnotes, endnotes;
  TextBuilder textBoxes{SIZE_MAX};
  size_t referencesSeen = 0;
  std::vector<bool> fieldShowsCode;  // one per open field: true until its separator
  uint16_t highSurrogate = 0;
  TextBuilder* target = nullptr;  // where the character in hand goes; null: nowhere
  std::map<uint32_t, std::array<long, 9>> listCounters;  // by list: each level's last number, 0 for none yet
  std::string pendingLabel;  // a list item's number, written before its first character
  bool inCell = false;       // the paragraph in hand is in a table cell
  std::map<std::string, iconv_t> converters;

  // Chooses where the text at `cp` goes: headers, footers and comments are
  // left out, notes and text boxes are gathered for the end.
  void At(uint32_t cp) {
    const Story story = bounds.Of(cp);
    switch (story) {
      case Story::Body: target = &out; return;
      case Story::Footnote:
      case Story::Endnote: {
        NoteStory& notes = story == Story::Footnote ? footnotes : endnotes;
        Note* note = notes.At(cp - bounds.Start(story));
        target = note ? note->text.get() : nullptr;
        return;
      }
      case Story::TextBox: target = &textBoxes; return;
      default: target = nullptr; return;
    }
  }

  bool Hidden() const {
    if (!target) return true;
    for (bool code : fieldShowsCode)
      if (code) return true;
    return false;
  }

  // A paragraph of a numbered list gets its number ("a)", "2.1.") as the
  // document shows it: the level's number text with each level's count.
  // Bulleted items get nothing; a bullet is not read out.
  void ListItem(const wvParseStruct& ps, const PAP& pap) {
    pendingLabel.clear();
    if (pap.ilfo <= 0 || static_cast<uint32_t>(pap.ilfo) > ps.nolfo || !ps.lfo || pap.ilvl > 8) return;
    const uint32_t lsid = ps.lfo[pap.ilfo - 1].lsid;
    LST* list = wvSearchLST(lsid, ps.lst, ps.noofLST);
    if (!list || !list->lvl) return;
    const int levels = list->lstf.fSimpleList ? 1 : 9;
    const int level = pap.ilvl;
    if (level >= levels) return;
    auto [entry, added] = listCounters.try_emplace(lsid);
    std::array<long, 9>& counts = entry->second;
    if (added) counts.fill(0);
    const LVL& lvl = list->lvl[level];
    counts[level] = counts[level] == 0 ? static_cast<long>(lvl.lvlf.iStartAt) : counts[level] + 1;
    for (int deeper = level + 1; deeper < 9; ++deeper) counts[deeper] = 0;
    if (!lvl.numbertext || lvl.lvlf.nfc == 23 || lvl.lvlf.nfc == 255) return;
    const size_t length = std::min<size_t>(lvl.numbertext[0], 64);
    std::string label;
    for (size_t i = 1; i <= length; ++i) {
      const XCHAR c = lvl.numbertext[i];
      if (c < 9) {  // a place for the number of level c
        if (static_cast<int>(c) >= levels) continue;
        const LVL& shown = list->lvl[c];
        const long n = counts[c] ? counts[c] : static_cast<long>(shown.lvlf.iStartAt);
        label += ListNumber(n, Numbering(shown.lvlf.nfc));
      } else {
        platform::AppendUtf8(label, c);
      }
    }
    pendingLabel = label;
  }

  static ListNumbering Numbering(uint32_t nfc) {
    switch (nfc) {
      case 1: return ListNumbering::UpperRoman;
      case 2: return ListNumbering::LowerRoman;
      case 3: return ListNumbering::UpperLetter;
      case 4: return ListNumbering::LowerLetter;
      default: return ListNumbering::Decimal;
    }
  }

  // The list number waiting for the paragraph's first visible character.
  void Label() {
    if (pendingLabel.empty() || Hidden()) return;
    target->Words(pendingLabel);
    target->Blank();
    pendingLabel.clear();
  }

  // A character of an 8-bit piece: Word 97 and later keep these in
  // Windows-1252; older versions in the code page of the text's language.
  void EightBit(uint8_t c, uint16_t lid) {
    if (c < 0x80) return Character(c);
    const char* page = version >= WORD8 ? "CP1252" : wvLIDToCodePageConverter(lid);
    std::string name = page && *page ? page : "CP1252";
    auto found = converters.find(name);
    if (found == converters.end()) found = converters.emplace(name, iconv_open("UTF-8", name.c_str())).first;
    char in = static_cast<char>(c);
    char outBytes[8];
    char* inP = &in;
    char* outP = outBytes;
    size_t inLeft = 1, outLeft = sizeof outBytes;
    if (found->second == reinterpret_cast<iconv_t>(-1) ||
        iconv(found->second, &inP, &inLeft, &outP, &outLeft) == static_cast<size_t>(-1)) {
      return Character(0xFFFD);
    }
    if (Hidden()) return;
    Label();
    target->Words(std::string(outBytes, static_cast<size_t>(outP - outBytes)));
  }

  void Unit(uint16_t u) {
    if (u >= 0xD800 && u < 0xDC00) {
      highSurrogate = u;
      return;
    }
    if (u >= 0xDC00 && u < 0xE000) {
      if (highSurrogate) Character(0x10000 + ((highSurrogate - 0xD800) << 10) + (u - 0xDC00));
      highSurrogate = 0;
      return;
    }
    highSurrogate = 0;
    Character(u);
  }

  // The marks of fields: the code between begin and separator is hidden,
  // the result between separator and end is what the reader sees.
  bool Field(uint32_t c) {
    switch (c) {
      case 19: fieldShowsCode.push_back(true); return true;
      case 20:
        if (!fieldShowsCode.empty()) fieldShowsCode.back() = false;
        return true;
      case 21:
        if (!fieldShowsCode.empty()) fieldShowsCode.pop_back();
        return true;
      default: return false;
    }
  }

  void Character(uint32_t c) {
    if (Field(c) || Hidden()) return;
    switch (c) {
      case 7: target->Tab(); return;  // the end of a table cell
      case 11: target->LineBreak(); return;
      case 13:  // a paragraph's end; the paragraphs of one table cell share its line
        if (inCell) target->Blank();
        else target->ParagraphBreak();
        return;
      case 12: case 14: target->ParagraphBreak(); return;
      case 9: case 160: target->Blank(); return;
      case 30: target->Words("-"); return;  // non-breaking hyphen
      default: break;
    }
    if (c < 32 || c == 0xFEFF) return;  // optional hyphens and marks of objects
    Label();
    std::string utf8;
    platform::AppendUtf8(utf8, c);
    target->Words(utf8);
  }

  // A special character: field marks, and the automatic number of a note,
  // which in the body becomes "[n]" (the note's own copy of it is replaced
  // by the "[n]" the note is written with). Pictures and drawn objects carry
  // no text.
  void Special(uint16_t c, uint32_t cp) {
    if (Field(c) || c != 2 || Hidden() || target != &out) return;
    for (NoteStory* notes : {&footnotes, &endnotes}) {
      const long index = notes->ReferencedAt(cp);
      if (index < 0 || static_cast<size_t>(index) >= notes->notes.size()) continue;
      Note& note = notes->notes[static_cast<size_t>(index)];
      if (note.number == 0) note.number = ++referencesSeen;
      out.Words("[" + std::to_string(note.number) + "]");
      return;
    }
  }

  // After the body: text boxes, then the notes in the order the body
  // refers to them, each a paragraph that begins "[n]"; notes the body
  // does not refer to come last.
  void Finish() {
    if (!textBoxes.Text().empty()) {
      out.ParagraphBreak();
      out.Literal(textBoxes.Text());
    }
    std::vector<Note*> ordered;
    for (NoteStory* notes : {&footnotes, &endnotes})
      for (Note& note : notes->notes)
        if (!note.text->Text().empty()) ordered.push_back(&note);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Note* a, const Note* b) {
      return (a->number ? a->number : SIZE_MAX) < (b->number ? b->number : SIZE_MAX);
    });
    for (Note* note : ordered)
      if (note->number == 0) note->number = ++referencesSeen;
    for (Note* note : ordered) {
      out.ParagraphBreak();
      out.Words("[" + std::to_string(note->number) + "]");
      out.Blank();
      out.Literal(note->text->Text());
    }
  }
};

int OnCharacter(wvParseStruct* ps, U16 eachchar, U8 chartype, U16 lid) {
  auto* state = static_cast<DocState*>(ps->userData);
  state->At(ps->currentcp);
  // libwv's character type is 1 for a piece of 8-bit characters.
  if (chartype == 1) state->EightBit(static_cast<uint8_t>(eachchar), lid);
  else state->Unit(eachchar);
  return 0;
}

int OnSpecialCharacter(wvParseStruct* ps, U16 eachchar, CHP*) {
  auto* state = static_cast<DocState*>(ps->userData);
  state->At(ps->currentcp);
  state->Special(eachchar, ps->currentcp);
  return 0;
}

int OnElement(wvParseStruct* ps, wvTag tag, void* props, int) {
  auto* state = static_cast<DocState*>(ps->userData);
  const PAP* pap = static_cast<const PAP*>(props);
  if (tag == PARABEGIN && pap) {
    state->inCell = pap->fInTable && !pap->fTtp;
    state->ListItem(*ps, *pap);
  }
  // A cell's paragraphs end with the cell; a table row's end is its own
  // paragraph and ends the line.
  if (tag == PARAEND && (!pap || !pap->fInTable || pap->fTtp)) {
    state->At(ps->currentcp);
    if (state->target) state->target->ParagraphBreak();
  }
  return 0;
}

int OnDocument(wvParseStruct*, wvTag) { return 0; }

}  // namespace

bool ExtractDocText(const std::string& path, TextBuilder& out) {
  static const bool initialised = (wvInit(), true);
  (void)initialised;
  wvParseStruct ps{};
  std::string name = path;
  int ret = wvInitParser(&ps, name.data());
  if (ret != 0) {  // not a Word document, a version libwv cannot read, or encrypted
    wvOLEFree(&ps);
    return false;
  }
  DocState state(ps, out);
  ps.userData = &state;
  wvSetCharHandler(&ps, OnCharacter);
  wvSetSpecialCharHandler(&ps, OnSpecialCharacter);
  wvSetElementHandler(&ps, OnElement);
  wvSetDocumentHandler(&ps, OnDocument);
  int result = wvText(&ps);
  wvOLEFree(&ps);
  if (result != 0) return false;
  state.Finish();
  return true;
}

}  // namespace filters

// cvdoctext FILE: the text of a Word 97-2003 document on standard output;
// exit code 0 when it was read, 1 when not.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  filters::TextBuilder out(SIZE_MAX);
  if (!filters::ExtractDocText(argv[1], out)) return 1;
  const std::string& text = out.Text();
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0 ? 0 : 1;
}
