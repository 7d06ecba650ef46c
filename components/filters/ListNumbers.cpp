/*
 * Writes an item's count as the label of a list. ListNumber first settles which numbers go out in
 * digits, so the helpers get a positive n within their range; capitals are made from the small
 * forms.
 */
#include "ListNumbers.h"

namespace filters {
namespace {

std::string Roman(long n) {
  static const struct {
    long value;
    const char* digits;
  } kDigits[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"}, {90, "xc"}, {50, "l"},
                 {40, "xl"},  {10, "x"},   {9, "ix"},  {5, "v"},    {4, "iv"},  {1, "i"}};
  std::string out;
  // Takes the largest value that still fits, again and again, so the table must stay in falling
  // order. Pairs such as 900 do the subtracting: 1994 gives m, cm, xc, iv.
  for (const auto& d : kDigits)
    while (n >= d.value) {
      out += d.digits;
      n -= d.value;
    }
  return out;
}

std::string Letters(long n, LettersPastZ past) {
  if (past == LettersPastZ::Repeat) return std::string(static_cast<size_t>((n - 1) / 26 + 1), static_cast<char>('a' + (n - 1) % 26));
  std::string out;
  // No letter stands for zero, hence n - 1: 28 gives b, then 27 / 26 = 1 puts a in front, so "ab",
  // where Repeat makes "bb".
  for (; n > 0; n = (n - 1) / 26) out.insert(out.begin(), static_cast<char>('a' + (n - 1) % 26));
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(c - 'a' + 'A');
  return s;
}

}  // namespace

std::string ListNumber(long n, ListNumbering numbering, LettersPastZ past) {
  if (numbering == ListNumbering::None) return {};
  // Letters are capped so that a hostile start value cannot ask for a
  // string of millions of letters.
  const bool digits = n < 1 || numbering == ListNumbering::Decimal ||
                      ((numbering == ListNumbering::LowerRoman || numbering == ListNumbering::UpperRoman) && n > 3999) ||
                      ((numbering == ListNumbering::LowerLetter || numbering == ListNumbering::UpperLetter) && n > 26 * 26 * 26);
  if (digits) return std::to_string(n);
  switch (numbering) {
    case ListNumbering::LowerLetter: return Letters(n, past);
    case ListNumbering::UpperLetter: return Upper(Letters(n, past));
    case ListNumbering::LowerRoman: return Roman(n);
    case ListNumbering::UpperRoman: return Upper(Roman(n));
    default: return std::to_string(n);
  }
}

}  // namespace filters
