#include "PdfLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>

namespace filters {
namespace {

struct Line {
  std::string text;
  double left = 0, top = 0, right = 0, bottom = 0;
  double Height() const { return bottom - top; }
  double Middle() const { return (top + bottom) / 2; }
};

// Words in reading order become lines: a word that is not beside the one
// before it starts a new line.
std::vector<Line> LinesOf(const PdfPage& page) {
  std::vector<Line> lines;
  bool space = false;
  for (const PdfWord& w : page) {
    if (w.text.empty()) continue;
    const double middle = (w.top + w.bottom) / 2;
    const bool sameLine = !lines.empty() && std::abs(middle - lines.back().Middle()) < lines.back().Height() * 0.5 &&
                          w.left >= lines.back().right - 1;
    if (!sameLine) {
      lines.push_back({w.text, w.left, w.top, w.right, w.bottom});
    } else {
      Line& l = lines.back();
      if (space || w.left - l.right > (w.bottom - w.top) * 0.15) l.text += ' ';
      l.text += w.text;
      l.right = std::max(l.right, w.right);
      l.top = std::min(l.top, w.top);
      l.bottom = std::max(l.bottom, w.bottom);
    }
    space = w.spaceAfter;
  }
  return lines;
}

// "1.", "a)", "iv.", a bullet: a list item's mark.
bool IsListMark(const std::string& text) {
  if (text == "\xE2\x80\xA2" || text == "-" || text == "\xE2\x80\x93" || text == "\xC2\xB7" || text == "*" ||
      text == "\xE2\x97\xA6" || text == "\xE2\x96\xAA")
    return true;
  if (text.size() < 2 || text.size() > 6) return false;
  const char last = text.back();
  if (last != '.' && last != ')') return false;
  // Digits, one letter or a small roman number: "Mr." and "etc." are words.
  const std::string number = text.substr(0, text.size() - 1);
  if (number.find_first_not_of("0123456789") == std::string::npos) return true;
  if (number.size() == 1 && std::isalpha(static_cast<unsigned char>(number[0]))) return true;
  static const char* const kRoman[] = {"ii", "iii", "iv", "vi", "vii", "viii", "ix", "xi", "xii"};
  for (const char* roman : kRoman)
    if (number == roman) return true;
  return false;
}

// A list's marks often come as a column of their own before the items'
// text: each goes back in front of the line beside it.
void JoinListMarks(std::vector<Line>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsListMark(lines[i].text)) continue;
    for (size_t j = i + 1; j < lines.size(); ++j) {
      Line& item = lines[j];
      if (std::abs(item.Middle() - lines[i].Middle()) < std::max(item.Height(), lines[i].Height()) * 0.5 &&
          item.left > lines[i].left && !IsListMark(item.text)) {
        item.text = lines[i].text + " " + item.text;
        item.left = lines[i].left;
        lines.erase(lines.begin() + static_cast<long>(i));
        --i;
        break;
      }
    }
  }
}

// A header or footer compared across pages: its digits (a page number, a
// date) may change from page to page.
std::string Shape(const std::string& text) {
  std::string shape;
  for (char c : text) shape += std::isdigit(static_cast<unsigned char>(c)) ? '#' : c;
  return shape;
}

// "ii", "- xiv -": a preface's page number in small roman numerals.
bool IsRomanPageNumber(const std::string& text) {
  std::string numeral;
  for (char c : text)
    if (c != ' ' && c != '-') numeral += c;
  return !numeral.empty() && numeral.size() <= 7 && numeral.find_first_not_of("ivxlc") == std::string::npos;
}

// "12", "- 12 -", "Page 12", "12 of 40", "iv": a page number alone on its line.
bool IsPageNumber(const std::string& text) {
  if (IsRomanPageNumber(text)) return true;
  std::string rest;
  bool digit = false;
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) digit = true;
    else if (c != ' ' && c != '-' && c != '/') rest += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return digit && (rest.empty() || rest == "page" || rest == "of" || rest == "pageof" || rest == "p.");
}

// The number in a page-number line: "- 12 -" and "Page 12 of 40" give 12.
long NumberIn(const std::string& text) {
  const size_t digit = text.find_first_of("0123456789");
  long number = 0;
  for (size_t i = digit; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    if (number > 99999) return 0;  // no page is numbered so far on
    number = number * 10 + (text[i] - '0');
  }
  return number;
}

// Drops the first and last lines of pages that are page numbers, or that
// repeat (digits aside) at the same end of at least half of the pages.
void DropRunningLines(std::vector<std::vector<Line>>& pages) {
  std::map<std::string, int> firsts, lasts;
  for (const auto& lines : pages) {
    if (lines.empty()) continue;
    ++firsts[Shape(lines.front().text)];
    ++lasts[Shape(lines.back().text)];
  }
  const int needed = std::max(3, static_cast<int>((pages.size() + 1) / 2));
  for (auto& lines : pages) {
    // A header and a page number may both stand at the top. A line that is
    // all its page holds is the page's text, however often its shape comes.
    for (int pass = 0; pass < 2 && !lines.empty(); ++pass) {
      if (IsPageNumber(lines.front().text) || (lines.size() > 1 && firsts[Shape(lines.front().text)] >= needed))
        lines.erase(lines.begin());
    }
    for (int pass = 0; pass < 2 && !lines.empty(); ++pass) {
      if (IsPageNumber(lines.back().text) || (lines.size() > 1 && lasts[Shape(lines.back().text)] >= needed))
        lines.pop_back();
    }
  }
}

bool EndsSentence(std::string text) {
  // A note's number may follow the sentence's mark ("turning.1").
  while (text.size() > 1 && std::isdigit(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (text.empty()) return false;
  const std::string endings[] = {".", "!", "?", ":", "\xE2\x80\x9D", "\"", ")"};
  for (const std::string& e : endings)
    if (text.size() >= e.size() && text.compare(text.size() - e.size(), e.size(), e) == 0) return true;
  return false;
}

// A hyphen at a line's end after a letter, with a lower-case letter
// starting the next line, breaks one word.
bool BrokenWord(const std::string& line, const std::string& next) {
  if (line.size() < 2 || line.back() != '-' || next.empty()) return false;
  const unsigned char before = static_cast<unsigned char>(line[line.size() - 2]);
  const unsigned char after = static_cast<unsigned char>(next[0]);
  return (std::isalpha(before) || before >= 0x80) && (std::islower(after) || after >= 0xC3);
}

}  // namespace

void LayPdfText(const std::vector<PdfPage>& pdfPages, TextBuilder& out) {
  std::vector<std::vector<Line>> pages;
  for (const PdfPage& page : pdfPages) {
    pages.push_back(LinesOf(page));
    JoinListMarks(pages.back());
  }
  if (pages.size() >= 2) DropRunningLines(pages);

  // The widest line of the document stands for a full line of a paragraph.
  double fullWidth = 0;
  for (const auto& lines : pages)
    for (const Line& l : lines) fullWidth = std::max(fullWidth, l.right - l.left);

  struct Placed {
    const Line* line;
    size_t page;
    bool pageStart;
    double usualGap;  // between the lines of a paragraph on this page
  };
  std::vector<Placed> all;
  for (size_t p = 0; p < pages.size(); ++p) {
    const std::vector<Line>& lines = pages[p];
    // Most lines follow the one before inside a paragraph: the middle gap
    // of a page is its lines' own spacing (boxes may overlap a little).
    std::vector<double> gaps;
    for (size_t i = 1; i < lines.size(); ++i) {
      const double gap = lines[i].top - lines[i - 1].bottom;
      if (std::abs(gap) < lines[i].Height()) gaps.push_back(gap);
    }
    double usual = 0;
    if (!gaps.empty()) {
      std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
      usual = gaps[gaps.size() / 2];
    }
    for (size_t i = 0; i < lines.size(); ++i) all.push_back({&lines[i], p, i == 0, usual});
  }

  // Whether the line at `i` begins a paragraph of its own.
  const auto startsParagraph = [&](size_t i) {
    const Line& line = *all[i].line;
    const Line& previous = *all[i - 1].line;
    const double gap = line.top - previous.bottom;
    const double height = std::max(1.0, std::min(line.Height(), previous.Height()));
    const bool shortLine = previous.right - previous.left < fullWidth * 0.8 && EndsSentence(previous.text);
    // On a new page only the look of the lines tells; on the same page a
    // wider gap than the lines' own, or a jump up to another column, does.
    const bool apart = !all[i].pageStart && (gap > all[i].usualGap + height * 0.3 || gap < -height * 2);
    // A heading is set larger than its text.
    const bool otherSize = std::abs(line.Height() - previous.Height()) > std::max(line.Height(), previous.Height()) * 0.1;
    return apart || shortLine || otherSize || IsListMark(line.text.substr(0, line.text.find(' ')));
  };
  for (size_t i = 0; i < all.size(); ++i) {
    // Every page the text passes, blank ones too, leaves the device's page
    // mark, so the marks count the printed pages.
    for (size_t p = i == 0 ? 0 : all[i - 1].page; p < all[i].page; ++p) out.PageBreak();
    std::string text = all[i].line->text;
    const bool last = i + 1 == all.size();
    const bool paragraphEnds = last || startsParagraph(i + 1);
    // A word broken over a page's end keeps its hyphen: the page mark
    // comes between its halves.
    const bool broken = !paragraphEnds && all[i + 1].page == all[i].page && BrokenWord(text, all[i + 1].line->text);
    if (broken) text.pop_back();  // the word goes on at the next line's start
    out.Words(text);
    if (paragraphEnds) out.ParagraphBreak();
    else if (!broken) out.Blank();
  }
}

long PrintedPageNumber(const PdfPage& page) {
  const std::vector<Line> lines = LinesOf(page);
  // A header and a page number may both stand at either end.
  const size_t n = lines.size();
  for (size_t i : {n - 1, size_t{0}, n - 2, size_t{1}}) {
    if (i < n && IsPageNumber(lines[i].text)) return NumberIn(lines[i].text);
  }
  return 0;
}

}  // namespace filters
