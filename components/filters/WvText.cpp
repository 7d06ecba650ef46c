#include "DocText.h"

#include <cstdint>
#include <cstdio>
#include <iconv.h>
#include <map>
#include <vector>

#include "platform/TextPath.h"

extern "C" {
#include <wv.h>
}

namespace filters {
namespace {

struct DocState {
  explicit DocState(TextBuilder& o) : out(o) {}
  ~DocState() {
    for (auto& [name, cd] : converters)
      if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }

  TextBuilder& out;
  std::vector<bool> fieldShowsCode;  // one per open field: true until its separator
  uint16_t highSurrogate = 0;
  bool inTable = false;
  std::map<std::string, iconv_t> converters;

  bool Hidden() const {
    for (bool code : fieldShowsCode)
      if (code) return true;
    return false;
  }

  // A character of an 8-bit story, in the code page of its language.
  void EightBit(uint8_t c, uint16_t lid) {
    if (c < 0x80) return Character(c);
    const char* page = wvLIDToCodePageConverter(lid);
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
    if (!Hidden()) out.Words(std::string(outBytes, static_cast<size_t>(outP - outBytes)));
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

  void Character(uint32_t c) {
    switch (c) {
      case 19: fieldShowsCode.push_back(true); return;  // field begins: its code follows
      case 20:
        if (!fieldShowsCode.empty()) fieldShowsCode.back() = false;  // the result follows
        return;
      case 21:
        if (!fieldShowsCode.empty()) fieldShowsCode.pop_back();
        return;
      default: break;
    }
    if (Hidden()) return;
    switch (c) {
      case 7: out.Tab(); return;       // end of a table cell
      case 11: out.LineBreak(); return;
      case 12: case 13: case 14: out.ParagraphBreak(); return;
      case 9: case 160: out.Blank(); return;
      case 30: out.Words("-"); return;  // non-breaking hyphen
      default: break;
    }
    if (c < 32 || c == 0xFEFF) return;  // optional hyphens and marks of objects
    std::string utf8;
    platform::AppendUtf8(utf8, c);
    out.Words(utf8);
  }
};

int OnCharacter(wvParseStruct* ps, U16 eachchar, U8 chartype, U16 lid) {
  auto* state = static_cast<DocState*>(ps->userData);
  if (chartype == 0) state->EightBit(static_cast<uint8_t>(eachchar), lid);
  else state->Unit(eachchar);
  return 0;
}

// Pictures, footnote marks and other special characters carry no text.
int OnSpecialCharacter(wvParseStruct*, U16, CHP*) { return 0; }

int OnElement(wvParseStruct* ps, wvTag tag, void* props, int) {
  auto* state = static_cast<DocState*>(ps->userData);
  const PAP* pap = static_cast<const PAP*>(props);
  if (tag == PARABEGIN && pap) state->inTable = pap->fInTable != 0;
  // A cell's paragraphs end with the cell; a table row's end is its own
  // paragraph and ends the line.
  if (tag == PARAEND && (!pap || !pap->fInTable || pap->fTtp)) state->out.ParagraphBreak();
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
  DocState state(out);
  ps.userData = &state;
  wvSetCharHandler(&ps, OnCharacter);
  wvSetSpecialCharHandler(&ps, OnSpecialCharacter);
  wvSetElementHandler(&ps, OnElement);
  wvSetDocumentHandler(&ps, OnDocument);
  int result = wvText(&ps);
  wvOLEFree(&ps);
  return result == 0;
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
