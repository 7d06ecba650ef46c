#pragma once
// Cutting a long text into pieces that can be spoken one by one: after a
// sentence or paragraph end where one lies near the limit, else after a
// space, else at a character boundary, so that no word or number is split
// where avoidable. A piece keeps the whitespace after its last word, so one
// that ends a paragraph is spoken with the paragraph's pause.
#include <cstddef>
#include <string_view>
#include <vector>

namespace tne {

// Pieces of at most maxBytes (a UTF-8 character longer than that stays
// whole), which joined give the text again.
std::vector<std::string_view> CutIntoPieces(std::string_view text, size_t maxBytes);

// True when a piece ends where the whole text would pause: after a
// sentence or clause mark, or at the end of a paragraph (a blank line). A
// piece cut in the middle of a sentence does not.
bool EndsWithPause(std::string_view piece);

}  // namespace tne
