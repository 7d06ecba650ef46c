// QBX on liblouis: back-translation of ASCII braille, a line at a time, so
// that line ends and page breaks stay where the braille had them.
#include <liblouis/liblouis.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "components/qbx/QbxText.h"
#include "device/QbxEngine.h"

namespace qbx {
namespace {

static_assert(sizeof(widechar) == sizeof(char32_t), "liblouis is expected with 32-bit characters");

char* CopyText(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

bool IsBreak(char32_t c) { return c == U'\n' || c == U'\f'; }

class Qbx final : public QbxEngine {
 public:
  Qbx() {
    // Table problems are reported through the results, not on the terminal.
    lou_setLogLevel(LOU_LOG_OFF);
  }

  void Release() override { delete this; }

  int32_t LoadTable(const char* tableFilePath) override {
    if (!tableFilePath || !*tableFilePath) return QBX_ERROR_BAD_ARGUMENT;
    // The program may name it with "\" separators.
    bool readable = false;
    std::string tables = ReadTableList(tableFilePath, readable);
    if (!readable) {
      std::string slashed = tableFilePath;
      for (char& c : slashed) {
        if (c == '\\') c = '/';
      }
      tables = ReadTableList(slashed, readable);
    }
    if (!readable) return QBX_ERROR_NO_TABLE_FILE;
    if (tables.empty() || !lou_getTable(tables.c_str())) return QBX_ERROR_BAD_TABLE_FILE;
    tables_ = tables;
    return QBX_OK;
  }

  int32_t BackTranslate(const char* braille, char** print, int32_t mode, int32_t) override {
    if (!print) return QBX_ERROR_BAD_ARGUMENT;
    *print = nullptr;
    if (!braille) return QBX_ERROR_BAD_ARGUMENT;
    if (tables_.empty()) return QBX_ERROR_NO_TABLE;
    std::u32string in = DecodeUtf8(braille);
    FoldAsciiBraille(in);
    std::u32string out;
    size_t start = 0;
    while (start <= in.size()) {
      size_t end = start;
      while (end < in.size() && !IsBreak(in[end])) ++end;
      // A line's own carriage return stays outside the translation.
      size_t textEnd = end;
      if (textEnd > start && in[textEnd - 1] == U'\r') --textEnd;
      std::u32string line;
      if (!TranslateLine(in.substr(start, textEnd - start), mode, line)) return QBX_ERROR_TRANSLATION;
      out += line;
      out.append(in, textEnd, end - textEnd);
      if (end == in.size()) break;
      out.push_back(in[end]);
      start = end + 1;
    }
    *print = CopyText(EncodeUtf8(out));
    return *print ? QBX_OK : QBX_ERROR_TRANSLATION;
  }

  void FreeText(char* text) override { std::free(text); }

 private:
  bool TranslateLine(const std::u32string& line, int32_t mode, std::u32string& result) {
    result.clear();
    if (line.empty()) return true;
    const int inLength = static_cast<int>(line.size());
    // Contractions expand: start at four times the input and grow when the
    // output did not hold the whole line.
    for (size_t capacity = line.size() * 4 + 16; capacity <= line.size() * 64 + 1024; capacity *= 4) {
      std::vector<widechar> output(capacity);
      int consumed = inLength;
      int produced = static_cast<int>(capacity);
      if (!lou_backTranslateString(tables_.c_str(), reinterpret_cast<const widechar*>(line.data()),
                                   &consumed, output.data(), &produced, nullptr, nullptr, mode)) {
        return false;
      }
      if (consumed >= inLength && produced < static_cast<int>(capacity)) {
        result.assign(output.begin(), output.begin() + produced);
        return true;
      }
    }
    return false;
  }

  std::string tables_;
};

}  // namespace
}  // namespace qbx

extern "C" QBX_EXPORT QbxEngine* CreateQbx(uint32_t interfaceVersion) {
  if (interfaceVersion != QBX_INTERFACE_VERSION) return nullptr;
  return new (std::nothrow) qbx::Qbx();
}
