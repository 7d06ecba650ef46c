#pragma once
// The numbers and letters of numbered lists as a reader hears them: "3",
// "iv", "C". Documents keep only the kind of numbering and where it starts;
// the readers count the items and write each number with these.
#include <string>

namespace filters {

enum class ListNumbering { Decimal, LowerLetter, UpperLetter, LowerRoman, UpperRoman, None };

// How letters go on past "z": word processors repeat the letter ("aa",
// "bb"), web pages count on as in a spreadsheet's columns ("aa", "ab").
enum class LettersPastZ { Repeat, Count };

// The number `n` in the given numbering; numbers below 1 and roman numbers
// past 3999 are written in digits. Empty for None.
std::string ListNumber(long n, ListNumbering numbering, LettersPastZ past = LettersPastZ::Repeat);

}  // namespace filters
