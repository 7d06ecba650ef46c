#include "RtfText.h"

#include <cctype>
#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "ChildProgram.h"
#include "HtmlText.h"

namespace filters {
namespace {

constexpr int kTimeoutMs = 120000;
// The conversion holds the file, the page unrtf makes of it and the page's
// tree at once: a larger file is refused before it is read, so the memory
// stays bounded (a book's RTF is a few megabytes; pictures are not read).
constexpr std::streamoff kMaxRtf = 64ll << 20;
constexpr uint64_t kMaxRtfPage = 4ull * kMaxRtf;

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// One token at `at`: a control word (with its parameter and delimiting
// blank), a control symbol, an \'hh escape, or one byte. Its end.
size_t TokenEnd(const std::string& s, size_t at, std::string* word = nullptr, long* parameter = nullptr,
                bool* hasParameter = nullptr) {
  if (s[at] != '\\' || at + 1 >= s.size()) return at + 1;
  if (s[at + 1] == '\'') return std::min(s.size(), at + 4);
  if (!IsLetter(s[at + 1])) return at + 2;
  size_t end = at + 1;
  while (end < s.size() && IsLetter(s[end])) ++end;
  if (word) *word = s.substr(at + 1, end - at - 1);
  size_t digits = end;
  if (digits < s.size() && s[digits] == '-') ++digits;
  size_t numberStart = digits;
  while (digits < s.size() && IsDigit(s[digits]) && digits - numberStart < 10) ++digits;
  const bool number = digits > numberStart;
  if (hasParameter) *hasParameter = number;
  if (number) {
    if (parameter) *parameter = std::strtol(s.substr(end, digits - end).c_str(), nullptr, 10);
    end = digits;
  }
  if (end < s.size() && s[end] == ' ') ++end;  // the blank belongs to the word
  return end;
}

}  // namespace

std::string NormaliseUnicodeFallbacks(const std::string& rtf) {
  std::string out;
  out.reserve(rtf.size() + rtf.size() / 16);
  std::vector<long> groups;  // the \uc value of each open group
  long uc = 1;
  size_t at = 0;
  while (at < rtf.size()) {
    const char c = rtf[at];
    if (c == '{') {
      if (groups.size() < 100000) groups.push_back(uc);
      out += c;
      ++at;
      continue;
    }
    if (c == '}') {
      if (!groups.empty()) {
        uc = groups.back();
        groups.pop_back();
      }
      out += c;
      ++at;
      continue;
    }
    if (c != '\\') {
      out += c;
      ++at;
      continue;
    }
    std::string word;
    long parameter = 0;
    bool hasParameter = false;
    size_t end = TokenEnd(rtf, at, &word, &parameter, &hasParameter);
    if (word == "uc" && hasParameter) {
      uc = parameter < 0 ? 0 : parameter;
      at = end;
      continue;
    }
    if (word == "bin" && hasParameter && parameter > 0) {  // binary data, copied as it is
      size_t stop = std::min(rtf.size(), end + static_cast<size_t>(parameter));
      out.append(rtf, at, stop - at);
      at = stop;
      continue;
    }
    out.append(rtf, at, end - at);
    at = end;
    if (word == "u" && hasParameter) {
      // The fall-back: uc characters, each a byte, an escape or a control
      // word; it ends early at a group's edge.
      for (long skipped = 0; skipped < uc && at < rtf.size() && rtf[at] != '{' && rtf[at] != '}'; ++skipped)
        at = TokenEnd(rtf, at);
      if (!out.empty() && out.back() == ' ') out.pop_back();  // "\u233 " needs no blank before the escape
      out += "\\'3f";
    }
  }
  return out;
}

std::string MoveNotesAndKeepListText(const std::string& rtf) {
  std::string out;
  out.reserve(rtf.size());
  std::vector<std::string> notes;
  std::string* into = &out;  // the text in hand goes to the body or to a note
  size_t depth = 0;
  size_t noteDepth = 0;      // the depth of the open note's group; 0 when none is open
  size_t listTextDepth = 0;  // the same for a list item's text
  size_t at = 0;
  while (at < rtf.size()) {
    const char c = rtf[at];
    if (c == '{') {
      ++depth;
      // A group that is a note, a list item's text, or neither.
      size_t next = at + 1;
      if (rtf.compare(next, 2, "\\*") == 0) next = TokenEnd(rtf, next);
      std::string word;
      const size_t end = next < rtf.size() ? TokenEnd(rtf, next, &word) : next;
      if (noteDepth == 0 && word == "footnote") {
        noteDepth = depth;
        notes.emplace_back();
        into = &notes.back();
        at = end;
        continue;
      }
      if (listTextDepth == 0 && (word == "listtext" || word == "pntext")) {
        listTextDepth = depth;
        *into += '{';
        at = end;
        continue;
      }
      *into += c;
      ++at;
      continue;
    }
    if (c == '}') {
      if (depth == noteDepth && noteDepth != 0) {
        noteDepth = 0;
        into = &out;
      } else {
        *into += c;
      }
      if (depth == listTextDepth) listTextDepth = 0;
      if (depth > 0) --depth;
      ++at;
      continue;
    }
    if (c != '\\') {
      *into += c;
      ++at;
      continue;
    }
    std::string word;
    long parameter = 0;
    bool hasParameter = false;
    const size_t end = TokenEnd(rtf, at, &word, &parameter, &hasParameter);
    if (word == "bin" && hasParameter && parameter > 0) {  // binary data, copied as it is
      const size_t stop = std::min(rtf.size(), end + static_cast<size_t>(parameter));
      into->append(rtf, at, stop - at);
      at = stop;
      continue;
    }
    if (word == "chftn") {
      // The automatic mark: in the body the number of the note that follows;
      // in the note itself it is replaced by the "[n]" the note begins with.
      if (noteDepth == 0) *into += "[" + std::to_string(notes.size() + 1) + "]";
    } else if (word == "ftnalt") {
      // An endnote: numbered and placed with the footnotes.
    } else if (word == "tab" && listTextDepth != 0) {
      *into += ' ';
    } else {
      into->append(rtf, at, end - at);
    }
    at = end;
  }
  if (notes.empty()) return out;
  // The notes go before the end of the document's group.
  std::string tail;
  for (size_t i = 0; i < notes.size(); ++i)
    tail += "\\par\\pard\\plain{[" + std::to_string(i + 1) + "] " + notes[i] + "}";
  const size_t close = out.find_last_of('}');
  out.insert(close == std::string::npos ? out.size() : close, tail);
  return out;
}

bool ReadRtfFile(const std::string& path, TextBuilder& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  // unrtf accepts almost anything; a file that does not start like RTF is
  // refused before it runs.
  if (size < 5 || size > kMaxRtf) return false;
  in.seekg(0);
  std::string rtf(static_cast<size_t>(size), '\0');
  if (!in.read(rtf.data(), size) || rtf.compare(0, 5, "{\\rtf") != 0) return false;
  rtf = MoveNotesAndKeepListText(NormaliseUnicodeFallbacks(rtf));

  // unrtf reads the rewritten document from a memory file it inherits: no
  // temporary file, and no file name it could take for an option.
  const int memory = memfd_create("rtf", 0);
  if (memory < 0) return false;
  bool written = true;
  for (size_t done = 0; done < rtf.size();) {
    ssize_t n = write(memory, rtf.data() + done, rtf.size() - done);
    if (n <= 0) {
      written = false;
      break;
    }
    done += static_cast<size_t>(n);
  }
  std::string().swap(rtf);
  std::string html;
  ChildResult run;
  if (written && lseek(memory, 0, SEEK_SET) == 0)
    run = RunForOutput({kRtfProgram, "--html", "--nopict", "/dev/fd/" + std::to_string(memory)}, html, kMaxRtfPage,
                       kTimeoutMs);
  close(memory);
  if (!run.finished || html.empty()) return false;
  HtmlOptions options;
  options.breakEndsParagraph = true;
  return HtmlToText(html, out, options);
}

}  // namespace filters
